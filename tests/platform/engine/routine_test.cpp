/*
 * Exercises the coroutines a component runs through StartRoutine: where they suspend, on which
 * frame they resume and what ends them. Host holds small routines for the different waits and
 * endings, and their progress shows in its steps list, in places with the frame count. A test
 * starts routines, moves the engine on with Frames or Advance, then compares steps or asks the
 * handle. Launcher starts a Host routine from a chosen point inside a frame. The expected numbers
 * rest on 60 frames to a second, so a 4 second wait ends on frame 240.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class Host : public Component {
public:
    std::vector<std::string> steps;

    Routine GameWait(float seconds) {
        steps.push_back("begin");
        co_await WaitForSeconds(seconds);
        steps.push_back("game:" + std::to_string(Clock().FrameCount()));
    }
    Routine RealWait(float seconds) {
        co_await WaitForRealSeconds(seconds);
        steps.push_back("real:" + std::to_string(Clock().FrameCount()));
    }
    Routine Loop() {
        // One wait object is awaited three times, so each co_await has to measure its 0.25 s
        // afresh; if it kept its first end time, the later passes would tick too early.
        WaitForRealSeconds interval(0.25f);
        for (int i = 0; i < 3; ++i) {
            co_await interval;
            steps.push_back("tick");
        }
    }
    // The flag is read again at each check, so the caller's bool has to outlive the wait.
    Routine Until(const bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        steps.push_back("until:" + std::to_string(Clock().FrameCount()));
    }
    // Waits on a condition that, once armed, stops this very routine and holds.
    Routine StoppedByItsCondition(const RoutineHandle* self, const bool* armed) {
        // The condition stops the routine and still answers true, so a resume based on that answer
        // alone would enter a routine already ended. It reads the handle only once armed, because
        // the first check happens inside StartRoutine, before the caller has a handle to store.
        co_await WaitUntil([this, self, armed] {
            if (!*armed) return false;
            StopRoutine(*self);
            return true;
        });
        steps.push_back("resumed after being stopped");
    }
    Routine Frames() {
        co_await NextFrame();
        steps.push_back("f1");
        co_await NextFrame();
        steps.push_back("f2");
    }
    Routine DeactivatesItself() {
        co_await NextFrame();
        // Ends this routine while its own body is running. The body still goes on to its next
        // co_await, so "after-deactivate" is recorded and "never" is not.
        GetSceneObject().SetActive(false);
        steps.push_back("after-deactivate");
        co_await NextFrame();
        steps.push_back("never");
    }
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    Routine NotesItsFirstResume() {
        steps.push_back("started:" + std::to_string(Clock().FrameCount()));
        co_await NextFrame();
        steps.push_back("resumed:" + std::to_string(Clock().FrameCount()));
    }

private:
    // The return type is qualified because inside the class the method's name hides the type's.
    const engine::Clock& Clock() { return GetSceneObject().GetEngine().GetClock(); }
};

// Starts the host's routine from one step of a frame.
class Launcher : public Component {
public:
    enum class From { Queue, Start, Update, Routine, Destruction };
    Host* host = nullptr;
    From from = From::Update;

    // Call after host and from are set and before the next frame. Start and Update need nothing
    // here, as OnStart and OnUpdate launch by themselves.
    void Arm() {
        switch (from) {
            case From::Queue: GetSceneObject().GetEngine().Post([this] { Launch(); }); break;
            case From::Routine: StartRoutine(LaunchNextFrame()); break;
            case From::Destruction: GetSceneObject().GetEngine().Destroy(*this); break;
            default: break;
        }
    }

protected:
    void OnStart() override {
        if (from == From::Start) Launch();
    }
    void OnUpdate() override {
        // Without the launched check each further frame would start another routine, and steps
        // would hold more than the two entries the test expects.
        if (from == From::Update && !launched) Launch();
    }
    void OnDestroy() override {
        if (from == From::Destruction) Launch();
    }

private:
    void Launch() {
        launched = true;
        host->StartRoutine(host->NotesItsFirstResume());
    }
    engine::Routine LaunchNextFrame() {
        co_await NextFrame();
        Launch();
    }
    bool launched = false;
};

class RoutineTest : public EngineTest {
protected:
    // Each test gets a new fixture, so steps starts empty.
    Host& host = E().CreateObject("host").AddComponent<Host>();
};

}  // namespace

TEST_F(RoutineTest, ABodyRunsAtOnceUpToItsFirstWait) {
    host.StartRoutine(host.GameWait(1.0f));
    EXPECT_EQ(host.steps, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, GameSecondsEndOnTheFrameThatReachesThem) {
    host.StartRoutine(host.GameWait(4.0f));
    // One frame short of the end: 239 / 60 is about 3.98 s, so only "begin" is there.
    Frames(239);
    EXPECT_EQ(host.steps.size(), 1u);
    Frames(1);
    EXPECT_EQ(host.steps.back(), "game:240");
}

TEST_F(RoutineTest, GameSecondsStandStillAtTimeScaleZeroWhileRealSecondsRun) {
    E().GetClock().SetTimeScale(0.0f);
    host.StartRoutine(host.GameWait(0.5f));
    host.StartRoutine(host.RealWait(0.5f));
    // 600 frames pass. The real wait ends after 0.5 * 60 = 30 of them, while the game wait gains
    // nothing.
    Advance(10.0);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"begin", "real:30"}));
    E().GetClock().SetTimeScale(2.0f);
    // At double speed 15 frames make 15 / 60 * 2 = 0.5 game seconds, the whole wait, which ends on
    // frame 600 + 15 = 615.
    Frames(15);
    EXPECT_EQ(host.steps.back(), "game:615");
}

TEST_F(RoutineTest, AReusedWaitWaitsAgainEachTime) {
    host.StartRoutine(host.Loop());
    // Each pass takes 15 frames, so 30 frames give two ticks and the next 15 the third.
    Advance(0.5);
    EXPECT_EQ(host.steps.size(), 2u);
    Advance(0.25);
    EXPECT_EQ(host.steps.size(), 3u);
}

TEST_F(RoutineTest, AConditionIsCheckedOncePerFrame) {
    bool ready = false;
    host.StartRoutine(host.Until(&ready));
    Frames(5);
    EXPECT_TRUE(host.steps.empty());
    ready = true;
    Frames(1);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"until:6"}));

    bool already = true;
    // The body runs to its end inside StartRoutine, so the step still carries frame 6.
    host.StartRoutine(host.Until(&already));
    EXPECT_EQ(host.steps.back(), "until:6") << "a condition that holds does not wait";
}

TEST_F(RoutineTest, AConditionThatStopsItsOwnRoutineEndsItWithoutAResume) {
    RoutineHandle handle;
    bool armed = false;
    handle = host.StartRoutine(host.StoppedByItsCondition(&handle, &armed));
    bool ready = false;
    host.StartRoutine(host.Until(&ready));  // started after it: the next in the list
    Frames(1);
    // Both conditions turn true for the same frame. The second routine must still get its check
    // there, although the one before it in the list ends during the pass.
    armed = ready = true;
    Frames(1);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(host.steps, (std::vector<std::string>{"until:2"})) << "the stopped routine does not run on";
    Frames(2);
    EXPECT_EQ(host.steps.size(), 1u);
}

TEST_F(RoutineTest, EvenAZeroWaitLastsAFrame) {
    host.StartRoutine(host.Frames());
    EXPECT_TRUE(host.steps.empty());
    Frames(1);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"f1"}));
    Frames(1);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"f1", "f2"}));
}

TEST_F(RoutineTest, WhereverAFrameStartsARoutineItsFirstWaitEndsOnTheNextFrame) {
    using From = Launcher::From;
    // Launchers of earlier rounds stay in the scene, except for what Destroy removes, but they
    // have already launched and add no steps to later rounds.
    for (From from : {From::Queue, From::Start, From::Update, From::Routine, From::Destruction}) {
        SCOPED_TRACE(static_cast<int>(from));
        host.steps.clear();
        Launcher& launcher = E().CreateObject("launcher").AddComponent<Launcher>();
        launcher.host = &host;
        launcher.from = from;
        launcher.Arm();
        Frames(3);
        ASSERT_EQ(host.steps.size(), 2u);
        // Takes the number after the colon: "started:7" gives 7, and the next entry must be
        // "resumed:8".
        const int started = std::stoi(host.steps[0].substr(host.steps[0].find(':') + 1));
        EXPECT_EQ(host.steps[1], "resumed:" + std::to_string(started + 1));
    }
    // Between frames, as a host starts one.
    host.steps.clear();
    const auto now = E().GetClock().FrameCount();
    host.StartRoutine(host.NotesItsFirstResume());
    Frames(1);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"started:" + std::to_string(now), "resumed:" + std::to_string(now + 1)}));
}

TEST_F(RoutineTest, StoppingByHandleEndsTheRoutine) {
    auto handle = host.StartRoutine(host.GameWait(1.0f));
    EXPECT_TRUE(handle.IsRunning());
    host.StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    Advance(2.0);
    EXPECT_EQ(host.steps.size(), 1u);
}

TEST_F(RoutineTest, DeactivatingTheOwnerEndsItsRoutinesEvenFromInside) {
    auto outside = host.StartRoutine(host.GameWait(1.0f));
    auto inside = host.StartRoutine(host.DeactivatesItself());
    Frames(1);
    EXPECT_FALSE(outside.IsRunning());
    EXPECT_FALSE(inside.IsRunning());
    // Active again for 2 s, longer than the 1 s wait: a routine that was merely paused would now
    // add its "game:" step.
    host.GetSceneObject().SetActive(true);
    Advance(2.0);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"begin", "after-deactivate"}));
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
    auto handle = host.StartRoutine(host.GameWait(0.1f));
    E().Destroy(host.GetSceneObject());
    // The wait needs 6 frames, so after one frame only the destruction can have ended it.
    Frames(1);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(RoutineTest, AnInactiveOwnerCannotStartARoutine) {
    host.GetSceneObject().SetActive(false);
    // Not even "begin" is recorded: calling GameWait only creates the routine, and its body runs
    // when StartRoutine accepts it.
    auto handle = host.StartRoutine(host.GameWait(0.1f));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(host.steps.empty());
    EXPECT_EQ(logs->Texts(LogLevel::Error).size(), 1u);
}

TEST_F(RoutineTest, AnExceptionIsLoggedWithTheOwner) {
    host.StartRoutine(host.Throws());
    // The throw comes after the first wait, so it happens inside the frame and must not escape
    // from Frames.
    Frames(1);
    const auto records = logs->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, LogLevel::Error);
    EXPECT_EQ(records[0].contextName, "host");
    EXPECT_NE(records[0].text.find("boom"), std::string::npos);
}
