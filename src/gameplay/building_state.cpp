/*
 * Walks a helper to the edge of a construction site, turns it towards the site, and reports the
 * state finished once the work is over. OnStart sets the route and the arrival handler,
 * OnBuildingReached starts the animation, and OnUpdate watches for an inactive task or a site that
 * is built or gone. OnEnd clears up whichever way the state ended.
 */
#include "gameplay/building_state.h"

#include <cmath>
#include <memory>

#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_task.h"

BuildingState::BuildingState(tmpl::HelperBehavior& target) : HelperState(target) {}

void BuildingState::OnStart() {
    navigationMover.Stop();

    const auto& task = target.ActiveTask();
    if (!task) {
        InvokeOnFinished();
        return;
    }
    const auto constructionTask = std::dynamic_pointer_cast<tmpl::ConstructionTask>(task);
    if (!constructionTask) {
        engine::Log::Error("BuildingState was entered with a task that is not a construction task.", &target);
        InvokeOnFinished();
        return;
    }
    targetConstructionPoint = constructionTask->constructionPoint;
    // Assigned before the null test, so a missing site also replaces the helper's previous target.
    target.targetHittable = targetConstructionPoint;
    if (!targetConstructionPoint) {
        // The site went away before the helper set off: nothing to walk to.
        InvokeOnFinished();
        return;
    }
    const engine::Vector3 size = targetConstructionPoint->boxCollider.size;

    const engine::Vector3 pointPosition = targetConstructionPoint->GetPosition();
    // Points from the site to the helper, so the route ends on the side the helper comes from.
    const engine::Vector3 dir = engine::Normalized(target.GetPosition() - pointPosition);
    // Half the footprint's diagonal: the edge of the site, whichever side the helper comes from.
    const float reach = 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
    // A 6 by 8 footprint gives a reach of 5, so the helper stops 5 units from the centre.
    navigationMover.SetRoute({pointPosition + dir * reach});
    navigationMover.AddArrivalHandler([this] { OnBuildingReached(); });
}

void BuildingState::OnBuildingReached() {
    if (!targetConstructionPoint) return;
    // If the site was completed during the walk, the helper still turns to it but starts no
    // animation.
    if (!targetConstructionPoint->IsBuilt()) {
        targetConstructionPoint->ActivateInteractionAnimation(target.GetInteractionAnimations());
    }
    engine::Vector3 toPoint = targetConstructionPoint->GetPosition() - target.GetPosition();
    // Dropping the height difference keeps the helper upright; otherwise it would tilt towards a
    // higher or lower site.
    toPoint.y = 0.0f;
    target.SetRotation(engine::LookRotation(engine::Normalized(toPoint), engine::Vector3(0.0f, 1.0f, 0.0f)));
}

void BuildingState::OnUpdate() {
    const auto& task = target.ActiveTask();
    if (!task || !task->isActive) {
        InvokeOnFinished();
        return;
    }
    // A site destroyed while the helper works ends the work, as one gone at the start does.
    if (!targetConstructionPoint || targetConstructionPoint->IsBuilt()) InvokeOnFinished();
}

void BuildingState::OnEnd() {
    // The state can end before arrival, so the walk is stopped here as well as the animation.
    navigationMover.Stop();
    target.GetInteractionAnimations().Disable();
    target.UnlinkTask();
}
