/*
 * Exercises the fishing, building and waiting states of a helper by linking tasks to it and moving
 * it along by hand or by frames. A work state reads the linked task on entry, sends the mover to a
 * spot beside the target, starts the work animation on arrival and checks on later frames whether
 * the work is over. However it ends, it should return the machine to WaitingForTask with the task
 * unlinked on both sides, which ExpectReleased checks. The task therefore has to be linked before
 * its state is entered, and Give keeps that order.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/building_state.h"
#include "gameplay/fishing_state.h"
#include "gameplay/waiting_state.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_task.h"
#include "platform/template/characters/helper_task_board.h"
#include "platform/template/world/construction_point.h"
#include "platform/template/world/fishing_place.h"
#include "support/engine_fixture.h"

using engine::Vector3;
using tmpl::HelperStateType;

// A helper with the work states registered, and the sites it works on.
class HelperWorkTest : public EngineTest {
protected:
    // The helper's machine owns the three states, and each is built with a reference to that same
    // helper. WaitingForTask is not registered here; the tests use the one the helper comes with.
    HelperWorkTest() {
        helper = &E().CreateObject("helper").AddComponent<tmpl::HelperBehavior>();
        auto& machine = helper->GetStateMachine();
        machine.RegisterState(HelperStateType::Fishing, std::make_unique<FishingState>(*helper));
        machine.RegisterState(HelperStateType::Building, std::make_unique<BuildingState>(*helper));
        machine.RegisterState(HelperStateType::Idle, std::make_unique<WaitingState>(*helper));
    }

    tmpl::HelperStateMachine& Machine() { return helper->GetStateMachine(); }
    tmpl::NavigationMover& Mover() { return helper->GetNavigationMover(); }
    // The cast is unchecked, so it holds only while the constructor registers a FishingState under
    // this key.
    FishingState& Fishing() { return static_cast<FishingState&>(*Machine().GetState(HelperStateType::Fishing)); }

    tmpl::FishingPlace& Place(Vector3 at) {
        auto& place = E().CreateObject("pond").AddComponent<tmpl::FishingPlace>();
        place.GetTransform().position = at;
        return place;
    }
    tmpl::ConstructionPoint& Site(Vector3 at, Vector3 size) {
        auto& site = E().CreateObject("site").AddComponent<tmpl::ConstructionPoint>();
        site.GetTransform().position = at;
        // The x and z of the size form the footprint that the building route goes by; the height
        // plays no part in it.
        site.boxCollider.size = size;
        return site;
    }
    // Links a task as the waiting state does, then enters its state.
    template <class Task, class Target>
    std::shared_ptr<Task> Give(Target& target) {
        auto task = std::make_shared<Task>(engine::Ref<Target>(&target));
        // Linking comes first because the state looks for its task on entry, and without one it
        // finishes at once. The returned shared pointer keeps the task readable after the helper
        // has let go of it.
        helper->LinkTask(task);
        Machine().SetState(task->StateType());
        return task;
    }
    // A release has two sides, the helper forgetting the task and the task forgetting the helper;
    // a link left on either side fails here, as does a mover or an animation still running.
    void ExpectReleased(const std::shared_ptr<tmpl::HelperTask>& task) {
        EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
        EXPECT_FALSE(helper->ActiveTask());
        EXPECT_FALSE(task->linkedHelper);
        EXPECT_FALSE(Mover().IsMoving());
        EXPECT_FALSE(helper->GetInteractionAnimations().IsPlaying());
    }

    tmpl::HelperBehavior* helper = nullptr;
};

TEST_F(HelperWorkTest, FishingRoutesOneUnitFromThePlaceOnTheHelpersSide) {
    struct Case {
        Vector3 helperAt;
        Vector3 routedTo;
    };
    // The place is at (5, 0, 5), and the route ends one unit from it along the line toward the
    // helper. From (10, 0, 5) that line is +x, giving (6, 0, 5); from half a unit away it gives
    // the same spot, so the helper steps outward. On the centre the line has no length and cannot
    // be normalised, so the centre itself is used.
    const Case cases[] = {
        {{10.0f, 0.0f, 5.0f}, {6.0f, 0.0f, 5.0f}},   // far away on +x
        {{5.5f, 0.0f, 5.0f}, {6.0f, 0.0f, 5.0f}},    // already standing at the place
        {{5.0f, 3.0f, 5.0f}, {5.0f, 1.0f, 5.0f}},    // above: the direction is three-dimensional
        {{5.0f, 0.0f, 5.0f}, {5.0f, 0.0f, 5.0f}},    // on the centre: no direction, the centre itself
    };
    auto& pond = Place({5.0f, 0.0f, 5.0f});
    for (const auto& c : cases) {
        helper->SetPosition(c.helperAt);
        auto task = Give<tmpl::FishingTask>(pond);
        ASSERT_EQ(Mover().Route().size(), 1u);
        EXPECT_NEAR(glm::length(Mover().Route()[0] - c.routedTo), 0.0f, 1e-5)
            << c.helperAt.x << "," << c.helperAt.y << "," << c.helperAt.z;
        EXPECT_TRUE(Mover().IsMoving());
        EXPECT_TRUE(helper->targetHittable == &pond);
        // Leaves the fishing state, so the next case enters it anew and gets a fresh route.
        Machine().SetState(HelperStateType::WaitingForTask);
    }
}

TEST_F(HelperWorkTest, ArrivingWithinTwoUnitsFishesAndJustBeyondEndsTheState) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({2.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    // Arrive reports the end of the route without walking it, so the state judges the distance
    // from where the test put the helper. Two units count as within reach; the 2.01 used further
    // down does not.
    Mover().Arrive();  // where it stands: 2.0 from the centre
    EXPECT_TRUE(Fishing().IsGathering());
    EXPECT_FALSE(Mover().IsMoving());
    EXPECT_EQ(helper->GetInteractionAnimations().ActiveType(), tmpl::InteractionAnimationType::Fishing);
    EXPECT_TRUE(helper->GetInteractionAnimations().Target() == &pond);
    Frames(3);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Fishing);
    // The helper is snapped once for each frame at work, so three frames give three. While it is
    // still walking the count stays at zero, as a later test checks.
    EXPECT_EQ(helper->SnapCount(), 3);

    Machine().SetState(HelperStateType::WaitingForTask);
    helper->SetPosition({2.01f, 0.0f, 0.0f});
    task = Give<tmpl::FishingTask>(pond);
    Mover().Arrive();
    ExpectReleased(task);
    EXPECT_FALSE(Fishing().IsGathering());
}

TEST_F(HelperWorkTest, ArrivingAtAnEmptyPlaceEndsTheState) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    // The helper stands well within reach, so the lack of fish is the one reason left for the
    // state to end on arrival.
    pond.health = 0.0f;
    helper->SetPosition({1.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    Mover().Arrive();
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, ThePlaceRunningOutOfFishWhileWalkingEndsTheStateNextFrame) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({30.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    Frames(2);
    EXPECT_TRUE(Mover().IsMoving());
    pond.health = 0.0f;
    // Changing the health does not end the state by itself; the state notices on its next update,
    // so it is still Fishing here.
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Fishing);
    Frames(1);
    ExpectReleased(task);
    EXPECT_EQ(helper->SnapCount(), 0);
    EXPECT_TRUE(Fishing().GetFishingPlace() == &pond);  // kept after the end
}

TEST_F(HelperWorkTest, AHelperThatStopsShortGivesUp) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({30.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    // The mover halts 30 units away without reporting an arrival. The state has to notice on its
    // next update that the helper is neither walking nor fishing, or it would stand there holding
    // the task.
    Mover().Stop();
    Frames(1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, FishingWalksAllTheWayAndKeepsFishingUntilThePlaceIsEmpty) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({8.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    // From 8 to the spot at 1, the walk takes two seconds, which leaves a second of fishing before
    // the checks.
    Advance(3.0);  // 7 units at 3.5 a second
    EXPECT_TRUE(Fishing().IsGathering());
    EXPECT_NEAR(helper->GetPosition().x, 1.0f, 1e-4);
    // A value below zero has to count as empty too, not just exactly zero.
    pond.health = -1.0f;
    Frames(1);
    ExpectReleased(task);
}

// Whether the helper is still walking or already at work, a place destroyed under it ends the
// state, as a place gone at the start does.
TEST_F(HelperWorkTest, APlaceDestroyedWhileTheHelperWorksFinishesTheState) {
    for (const bool arrived : {false, true}) {
        SCOPED_TRACE(arrived ? "at work" : "on the way");
        {
            auto& pond = Place({0.0f, 0.0f, 0.0f});
            helper->SetPosition({1.0f, 0.0f, 0.0f});
            auto task = Give<tmpl::FishingTask>(pond);
            if (arrived) Mover().Arrive();
            E().Destroy(pond.GetSceneObject());
            // Two frames leave room for the destruction to be carried out and for the state to see
            // it on an update. The reference to the place must not be used after this, while the
            // task stays alive through its shared pointer.
            Frames(2);
            ExpectReleased(task);
        }
        {
            auto& site = Site({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
            helper->SetPosition({3.0f, 0.0f, 0.0f});
            auto task = Give<tmpl::ConstructionTask>(site);
            if (arrived) Mover().Arrive();
            E().Destroy(site.GetSceneObject());
            Frames(2);
            ExpectReleased(task);
        }
    }
}

TEST_F(HelperWorkTest, AWorkStateEnteredWithoutATaskFinishesAtOnce) {
    for (auto key : {HelperStateType::Fishing, HelperStateType::Building}) {
        // The state finishes inside its own entry, so the machine is already back in
        // WaitingForTask when this call returns.
        Machine().SetState(key);
        EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
        EXPECT_FALSE(Mover().IsMoving());
    }
    EXPECT_EQ(helper->UnlinkCount(), 2);  // OnEnd ran for both
}

TEST_F(HelperWorkTest, ATaskOfTheWrongKindIsLoggedAndReleased) {
    auto& site = Site({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    auto task = std::make_shared<tmpl::ConstructionTask>(engine::Ref<tmpl::ConstructionPoint>(&site));
    // Linked by hand because Give would enter the state that matches the task, and the mismatch is
    // the point here.
    helper->LinkTask(task);
    Machine().SetState(HelperStateType::Fishing);
    ExpectReleased(task);
    EXPECT_TRUE(logs->Contains("FishingState was entered with a task that is not a fishing task."));
}

TEST_F(HelperWorkTest, BuildingRoutesToTheEdgeOfTheFootprint) {
    auto& site = Site({0.0f, 0.0f, 0.0f}, {4.0f, 9.0f, 3.0f});  // 4 x 3 on the ground
    helper->SetPosition({0.0f, 0.0f, -10.0f});
    Give<tmpl::ConstructionTask>(site);
    ASSERT_EQ(Mover().Route().size(), 1u);
    // The footprint is three deep, so its near edge lies at z = -1.5, and the route stops one unit
    // outside it at -2.5. The height of nine changes nothing.
    EXPECT_NEAR(glm::length(Mover().Route()[0] - Vector3(0.0f, 0.0f, -2.5f)), 0.0f, 1e-5);
    EXPECT_TRUE(helper->targetHittable == &site);
}

TEST_F(HelperWorkTest, ArrivingAtTheSiteStartsWorkAndFacesIt) {
    auto& site = Site({0.0f, 0.0f, 0.0f}, {4.0f, 1.0f, 3.0f});
    helper->SetPosition({-6.0f, 2.0f, 0.0f});  // higher than the site: the turn stays level
    auto task = Give<tmpl::ConstructionTask>(site);
    // The helper is still six units from the site's centre. Building starts wherever the arrival
    // is reported, unlike fishing, which measures its reach first.
    Mover().Arrive();
    EXPECT_EQ(helper->GetInteractionAnimations().ActiveType(), tmpl::InteractionAnimationType::Building);
    const Vector3 forward = helper->GetRotation() * Vector3(0.0f, 0.0f, 1.0f);
    // The direction to the site is (6, -2, 0); dropping its height leaves +x, so the helper does
    // not tilt downward.
    EXPECT_NEAR(glm::length(forward - Vector3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5);
    Frames(5);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Building);

    site.isBuilt = true;
    Frames(1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, ArrivingAtABuiltSiteOnlyTurnsThenEndsNextFrame) {
    auto& site = Site({0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 1.0f});
    site.isBuilt = true;
    auto task = Give<tmpl::ConstructionTask>(site);
    Mover().Arrive();
    // The arrival sees the finished site and starts no animation, but it does not end the state;
    // the update of the next frame does that.
    EXPECT_EQ(helper->GetInteractionAnimations().ActivationCount(), 0);
    const Vector3 forward = helper->GetRotation() * Vector3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::length(forward - Vector3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Building);
    Frames(1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, AnInactiveTaskEndsBuildingNextFrameEvenWhileWalking) {
    auto& site = Site({0.0f, 0.0f, 50.0f}, {1.0f, 1.0f, 1.0f});
    auto task = Give<tmpl::ConstructionTask>(site);
    // The site is 50 units away, far more than the helper covers in a few frames, so the end below
    // comes while it is still walking.
    Frames(2);
    EXPECT_TRUE(Mover().IsMoving());
    task->isActive = false;
    Frames(1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, TwoFinishedNoticesInOneFrameLeaveOnce) {
    auto& site = Site({0.0f, 0.0f, 3.0f}, {1.0f, 1.0f, 1.0f});
    auto task = Give<tmpl::ConstructionTask>(site);
    task->isActive = false;
    site.isBuilt = true;
    // Both counts are taken after Give, so the differences cover just the single frame in which
    // both reasons to finish hold. A second finish in that frame would leave the state or unlink
    // the task twice.
    const int leavesBefore = Machine().LeaveCount();
    const int unlinksBefore = helper->UnlinkCount();
    Frames(1);
    EXPECT_EQ(Machine().LeaveCount() - leavesBefore, 1);
    EXPECT_EQ(helper->UnlinkCount() - unlinksBefore, 1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, TheMachineFindsAFishingTaskAndTheHelperFishesUntilTheEnd) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({5.0f, 0.0f, 0.0f});
    auto task = std::make_shared<tmpl::FishingTask>(engine::Ref<tmpl::FishingPlace>(&pond));
    // The task is published and not linked, so the helper has to find it while waiting and enter
    // the fishing state by itself.
    tmpl::HelperTaskBoard::Get().Publish(task);
    Advance(3.0);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Fishing);
    // The walk from 5 to 1 is four units, a little over a second at 3.5 a second, so two more
    // seconds are enough even if the task was picked up late.
    Advance(2.0);
    EXPECT_TRUE(Fishing().IsGathering());
    pond.health = 0.0f;
    Frames(1);
    ExpectReleased(task);
}

TEST_F(HelperWorkTest, WaitingOnlyHaltsTheHelper) {
    auto& pond = Place({0.0f, 0.0f, 0.0f});
    helper->SetPosition({20.0f, 0.0f, 0.0f});
    auto task = Give<tmpl::FishingTask>(pond);
    // The waiting state is registered under Idle, which is a different key from WaitingForTask.
    // Entering it cuts the walk short, and over the ten seconds below it neither moves the helper
    // nor leaves for another state.
    Machine().SetState(HelperStateType::Idle);
    EXPECT_FALSE(Mover().IsMoving());
    Advance(10.0);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Idle);
    EXPECT_EQ(helper->GetPosition(), Vector3(20.0f, 0.0f, 0.0f));
}
