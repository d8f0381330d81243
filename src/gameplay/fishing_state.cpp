#include "gameplay/fishing_state.h"

#include <memory>

#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_task.h"

namespace {
// Farthest a helper may stand from the place's centre and still fish.
constexpr float kFishingReach = 2.0f;
}  // namespace

FishingState::FishingState(tmpl::HelperBehavior& target) : HelperState(target) {}

void FishingState::OnStart() {
    isGathering = false;
    navigationMover.Stop();

    const auto& task = target.ActiveTask();
    if (!task) {
        InvokeOnFinished();
        return;
    }
    const auto fishingTask = std::dynamic_pointer_cast<tmpl::FishingTask>(task);
    if (!fishingTask) {
        engine::Log::Error("FishingState was entered with a task that is not a fishing task.", &target);
        InvokeOnFinished();
        return;
    }
    fishingPlace = fishingTask->fishingPlace;
    target.targetHittable = fishingPlace;
    if (!fishingPlace) {
        // The place went away before the helper set off: nothing to walk to.
        InvokeOnFinished();
        return;
    }

    const engine::Vector3 placePosition = fishingPlace->GetPosition();
    const engine::Vector3 dir = engine::Normalized(target.GetPosition() - placePosition);
    navigationMover.SetRoute({placePosition + dir});
    navigationMover.AddArrivalHandler([this] { OnResourceReached(); });
}

void FishingState::OnResourceReached() {
    const bool hasFish = fishingPlace && fishingPlace->health > 0.0f;
    const bool inReach = fishingPlace && engine::Distance(target.GetPosition(), fishingPlace->GetPosition()) <= kFishingReach;
    if (hasFish && inReach) {
        isGathering = true;
        navigationMover.Stop();
        fishingPlace->ActivateInteractionAnimation(target.GetInteractionAnimations());
    } else {
        InvokeOnFinished();
    }
}

void FishingState::OnUpdate() {
    // A place destroyed while the helper works ends the work, as one gone at the start does.
    // Tested once: it cannot go away during the frame (destruction waits for its end).
    const tmpl::FishingPlace* place = fishingPlace.Get();
    if (!place || !(place->health > 0.0f)) {
        InvokeOnFinished();
        return;
    }

    if (isGathering) {
        target.SnapToHittable(place);
    } else if (!navigationMover.IsMoving()) {
        // Stopped short without arriving.
        InvokeOnFinished();
    }
}

void FishingState::OnEnd() {
    target.GetInteractionAnimations().Disable();
    navigationMover.Stop();
    isGathering = false;
    target.UnlinkTask();
}
