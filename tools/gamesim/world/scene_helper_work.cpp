/*
 * Turns the time helpers spend in an interaction animation into work on fishing places and
 * construction points. Each frame OnUpdate refills the places that are due, then adds to each
 * helper's time; a full period becomes a Hit, which finds the target and passes it to Fish or
 * Build. A task is withdrawn from the shared board when its place is empty or its point is built.
 * Places return after a delay, built points do not.
 */
#include "gamesim/world/scene_helper_work.h"

#include <algorithm>

#include "platform/engine/time.h"
#include "platform/template/characters/helper_task_board.h"

namespace gamesim {

using tmpl::HelperTaskBoard;
using tmpl::InteractionAnimationType;

void SceneHelperWork::AddFishingPlace(tmpl::FishingPlace& place) {
    place.health = kFishPerPlace;
    Place entry{engine::Ref<tmpl::FishingPlace>(place), std::make_shared<tmpl::FishingTask>(engine::Ref<tmpl::FishingPlace>(place))};
    HelperTaskBoard::Get().Publish(entry.task);
    places.push_back(std::move(entry));
}

void SceneHelperWork::AddConstructionPoint(tmpl::ConstructionPoint& point) {
    Site entry{engine::Ref<tmpl::ConstructionPoint>(point),
               std::make_shared<tmpl::ConstructionTask>(engine::Ref<tmpl::ConstructionPoint>(point))};
    // A point that is already built is still recorded, but it offers no task.
    if (!point.IsBuilt()) HelperTaskBoard::Get().Publish(entry.task);
    sites.push_back(std::move(entry));
}

void SceneHelperWork::OnDestroy() {
    // The board is the run's; tasks of a world that has gone must not be taken.
    for (auto& p : places) {
        p.task->isActive = false;
        HelperTaskBoard::Get().Withdraw(p.task);
    }
    for (auto& s : sites) {
        s.task->isActive = false;
        HelperTaskBoard::Get().Withdraw(s.task);
    }
}

void SceneHelperWork::OnUpdate() {
    const double now = engine::Time::GameTime();
    if (now >= nextRefillAt) RefillPlaces(now);
    const size_t count = helpers.size();
    // Times are matched to helpers by index, so the order of helpers must hold while they work.
    if (working.size() != count) working.resize(count, 0.0f);
    const float delta = engine::Time::DeltaTime();
    for (size_t i = 0; i < count; ++i) {
        // Tested once: a helper cannot go away during a frame (destruction waits for its end).
        tmpl::HelperBehavior* helper = helpers[i].Get();
        float& worked = working[i];
        if (!helper || !helper->GetInteractionAnimations().IsPlaying()) {
            // Stopping the animation forfeits the part-worked period.
            worked = 0.0f;
            continue;
        }
        worked += delta;
        // A little slack: sixty frames of a sixtieth of a second make a second.
        if (worked + 1e-4f < kSecondsPerHit) continue;
        // Subtracting instead of zeroing carries the rest over: with a one-second period, 1.02
        // leaves 0.02 towards the next hit. A frame gives a helper at most one hit, however long
        // it was.
        worked -= kSecondsPerHit;
        Hit(*helper);
    }
}

void SceneHelperWork::Hit(tmpl::HelperBehavior& helper) {
    const auto& animations = helper.GetInteractionAnimations();
    const auto& target = animations.Target();
    if (!target) return;
    if (animations.ActiveType() == InteractionAnimationType::Fishing) {
        for (auto& p : places) {
            // Only addresses are compared here; Fish and Build test the Ref before they touch the
            // object.
            if (static_cast<tmpl::HittableBehavior*>(p.place.Raw()) == target.Raw()) Fish(p);
        }
    } else if (animations.ActiveType() == InteractionAnimationType::Building) {
        for (auto& s : sites) {
            if (static_cast<tmpl::HittableBehavior*>(s.point.Raw()) == target.Raw()) Build(s);
        }
    }
}

void SceneHelperWork::Fish(Place& p) {
    // Several helpers may hit one place in the same frame; once it is empty, the later hits
    // neither catch anything nor empty it again.
    if (!p.place || !(p.place->health > 0.0f)) return;
    p.place->health -= 1.0f;
    ++catches;
    if (storage) storage->Add(tmpl::CurrencyType::Fish, 1);  // a full storage lets the catch go
    if (p.place->health > 0.0f) return;
    // The fishing state sees the empty place and gives its helper back.
    ++placesEmptied;
    p.task->isActive = false;
    HelperTaskBoard::Get().Withdraw(p.task);
    p.refillAt = engine::Time::GameTime() + kRefillSeconds;
    // Holds the earliest refill due, so OnUpdate can skip the scan of places until then.
    nextRefillAt = std::min(nextRefillAt, p.refillAt);
}

void SceneHelperWork::Build(Site& s) {
    if (!s.point || s.point->IsBuilt()) return;
    // The count belongs to the site, so hits by different helpers add up.
    if (++s.hits < kHitsPerBuilding) return;
    s.point->isBuilt = true;
    ++sitesBuilt;
    s.task->isActive = false;
    HelperTaskBoard::Get().Withdraw(s.task);
}

void SceneHelperWork::RefillPlaces(double now) {
    // Built up afresh on each scan: infinity means that nothing is waiting, and each place still
    // waiting can lower it.
    nextRefillAt = std::numeric_limits<double>::infinity();
    for (auto& p : places) {
        if (p.refillAt < 0.0) continue;
        if (now < p.refillAt) {
            nextRefillAt = std::min(nextRefillAt, p.refillAt);
            continue;
        }
        // A negative time marks a place that is not waiting. It is set before the Ref is tested,
        // so a place that has gone is not looked at again.
        p.refillAt = -1.0;
        if (!p.place) continue;
        p.place->health = kFishPerPlace;
        p.task->isActive = true;
        HelperTaskBoard::Get().Publish(p.task);
    }
}

}  // namespace gamesim
