/*
 * Runs a helper's state machine inside the engine fixture, with a scripted state in the Fishing
 * slot that writes its calls into a list held by the fixture. A test enters that state through
 * SetState, or publishes a task and lets the waiting helper find it, and then compares the list
 * and the current state type. The state can report that it has finished from OnStart, from
 * OnUpdate or directly from the test, which covers the moments at which a notice may reach the
 * machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_state_machine.h"
#include "platform/template/characters/helper_task_board.h"
#include "support/engine_fixture.h"

using tmpl::HelperStateType;

namespace {

// Records what the machine calls; finishes when told to.
class ScriptedState : public tmpl::HelperState {
public:
    ScriptedState(tmpl::HelperBehavior& helper, std::vector<std::string>& calls) : HelperState(helper), calls_(calls) {}

    bool finishOnStart = false;
    int finishesPerUpdate = 0;

    void OnStart() override {
        calls_.push_back("start");
        if (finishOnStart) Finish();
    }
    void OnUpdate() override {
        calls_.push_back("update");
        // With a count of 2 the state reports twice within one update, so the second notice comes
        // after the first has already ended the state.
        for (int i = 0; i < finishesPerUpdate; ++i) Finish();
    }
    void OnEnd() override { calls_.push_back("end"); }
    void Finish() {
        // The entries on both sides of the call show nesting: an "end" between them means OnEnd
        // ran before InvokeOnFinished returned.
        calls_.push_back("finish");
        InvokeOnFinished();
        calls_.push_back("finish returned");
    }

private:
    std::vector<std::string>& calls_;
};

class FishingLikeTask : public tmpl::HelperTask {
public:
    HelperStateType StateType() const override { return HelperStateType::Fishing; }
};

}  // namespace

class HelperStateMachineTest : public EngineTest {
protected:
    HelperStateMachineTest() {
        helper = &E().CreateObject("helper").AddComponent<tmpl::HelperBehavior>();
        auto s = std::make_unique<ScriptedState>(*helper, calls);
        // The raw pointer is taken before the move, which leaves s empty. The machine owns the
        // state from then on, so this pointer must not be deleted here.
        state = s.get();
        helper->GetStateMachine().RegisterState(HelperStateType::Fishing, std::move(s));
    }
    tmpl::HelperStateMachine& Machine() { return helper->GetStateMachine(); }

    std::vector<std::string> calls;
    tmpl::HelperBehavior* helper = nullptr;
    ScriptedState* state = nullptr;
};

TEST_F(HelperStateMachineTest, TheFinishedNoticeLeavesBeforeItReturnsAndOnlyOnce) {
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    Machine().SetState(HelperStateType::Fishing);
    state->finishesPerUpdate = 2;
    Frames(1);
    // The "end" lies inside the first pair of finish entries, and the second pair encloses
    // nothing, so the second notice was ignored.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "update", "finish", "end", "finish returned", "finish",
                                               "finish returned"}));
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    const auto ends = [&] { return std::count(calls.begin(), calls.end(), "end"); };
    EXPECT_EQ(ends(), 1);

    state->Finish();  // a stale notice from a state that is not current
    EXPECT_EQ(ends(), 1);

    Machine().SetState(HelperStateType::Fishing);  // entered again: it listens again
    state->finishesPerUpdate = 0;
    state->Finish();
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    EXPECT_EQ(ends(), 2);
}

TEST_F(HelperStateMachineTest, ANoticeRaisedInOnStartEndsTheStateAtOnce) {
    state->finishOnStart = true;
    Machine().SetState(HelperStateType::Fishing);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "finish", "end", "finish returned"}));
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
}

TEST_F(HelperStateMachineTest, AWaitingHelperLooksForATaskEveryThreeSeconds) {
    auto task = std::make_shared<FishingLikeTask>();
    // Publishing one second into the wait shows that the three seconds run from the start of
    // waiting and not from the publication: 60 + 119 frames are 179, and the 180th completes 3 s.
    Frames(60);
    tmpl::HelperTaskBoard::Get().Publish(task);
    Frames(119);  // 2.983 s since it began waiting
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    Frames(1);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::Fishing);
    // Taking a task links both sides: the helper holds the task, and the task names the helper and
    // stops being available to others.
    EXPECT_EQ(helper->ActiveTask(), task);
    EXPECT_TRUE(task->linkedHelper == helper);
    EXPECT_FALSE(task->IsAvailable());
}

TEST_F(HelperStateMachineTest, TasksWithoutARegisteredStateOrInactiveAreNotTaken) {
    // The fixture registers no state for Building, so this task is active but cannot be carried
    // out.
    class BuildLikeTask : public tmpl::HelperTask {
        HelperStateType StateType() const override { return HelperStateType::Building; }
    };
    auto unknown = std::make_shared<BuildLikeTask>();
    auto inactive = std::make_shared<FishingLikeTask>();
    inactive->isActive = false;
    tmpl::HelperTaskBoard::Get().Publish(unknown);
    tmpl::HelperTaskBoard::Get().Publish(inactive);
    // At 60 frames per second this is about 6.7 s, enough for two searches to pass both tasks
    // over.
    Frames(400);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    EXPECT_FALSE(helper->ActiveTask());
}

TEST_F(HelperStateMachineTest, AnUnregisteredStateIsLoggedAndTheHelperWaits) {
    Machine().SetState(HelperStateType::Fishing);
    Machine().SetState(HelperStateType::Storing);
    EXPECT_EQ(Machine().CurrentStateType(), HelperStateType::WaitingForTask);
    EXPECT_TRUE(logs->Contains("Helper has no state for key 3; it waits for a task instead."));
    // The state being left is still ended properly, even though the state asked for does not
    // exist.
    EXPECT_EQ(calls.back(), "end");
}
