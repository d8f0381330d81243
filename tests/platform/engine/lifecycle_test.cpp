/*
 * Checks the order in which the engine calls a component's callbacks, from creation to
 * destruction, along with object references, find queries, scene loads, prefabs and per-run class
 * state. Test components append a line per callback to one shared journal, and the tests compare
 * it with the exact expected list, so a missing, extra or misplaced call fails. Frames drives the
 * engine, and several effects show only after it: starts, updates, destructions and scene loads.
 * The last tests build engines of their own and use no journal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/class_state.h"
#include "platform/engine/concurrent_event.h"
#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// Points at the running fixture's entries, since components have no other way to reach them. It
// must be set before a component that writes to it is added.
std::vector<std::string>* journal = nullptr;

// Writes its tag and the callback's name, as in "a.update", so one list shows the order both
// within a component and between several.
class Recorder : public Component {
public:
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    std::string tag;
    Recorder* spawnOnUpdate = nullptr;

protected:
    void OnCreate() override { journal->push_back(tag + ".create"); }
    void OnEnable() override { journal->push_back(tag + ".enable"); }
    void OnStart() override { journal->push_back(tag + ".start"); }
    void OnUpdate() override { journal->push_back(tag + ".update"); }
    void OnDisable() override { journal->push_back(tag + ".disable"); }
    void OnDestroy() override { journal->push_back(tag + ".destroy"); }
    // One callback serves both directions: true is journaled as a pause, false as a resume.
    void OnAppPause(bool paused) override { journal->push_back(tag + (paused ? ".pause" : ".resume")); }
    void OnAppQuit() override { journal->push_back(tag + ".quit"); }
};

class Spawner : public Component {
protected:
    void OnUpdate() override {
        // Without this guard a further "late" object would appear on each frame and add its own
        // entries to the journal.
        if (spawned) return;
        spawned = true;
        GetSceneObject().GetEngine().CreateObject("late").AddComponent<Recorder>("late");
    }
    bool spawned = false;
};

// No update step of its own; one derived from it has one.
class Quiet : public Component {
protected:
    void OnStart() override { journal->push_back("quiet.start"); }
    void OnEnable() override { journal->push_back("quiet.enable"); }
    void OnDisable() override { journal->push_back("quiet.disable"); }
};
// Gains an update step that its base class lacks, so having one must be decided by the actual
// type, not by the base.
class LoudAfterAll : public Quiet {
protected:
    void OnUpdate() override { journal->push_back("loud.update"); }
};
// Overrides nothing, so its update step is purely inherited and must still run.
class RecorderWithoutMore : public Recorder {
public:
    using Recorder::Recorder;
};

class LifecycleTest : public EngineTest {
protected:
    LifecycleTest() { journal = &entries; }
    ~LifecycleTest() override { journal = nullptr; }
    std::vector<std::string> entries;
};

}  // namespace

TEST_F(LifecycleTest, CallbacksComeInOrderAcrossTheLifeOfAComponent) {
    auto& object = E().CreateObject("thing");
    auto& r = object.AddComponent<Recorder>();
    EXPECT_EQ(entries, (std::vector<std::string>{"r.create", "r.enable"})) << "created and enabled at once";

    // The first frame gives start and update, the second update alone, since a component starts
    // once.
    Frames(2);
    object.SetActive(false);
    // Reactivation gives a second enable but neither a create nor a start.
    object.SetActive(true);
    E().SetAppPaused(true);
    E().SetAppPaused(false);
    E().Quit();
    E().Destroy(object);
    EXPECT_TRUE(Ref<Recorder>(r)) << "destruction waits for the end of the frame";
    Frames(1);

    EXPECT_EQ(entries, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.update", "r.update", "r.disable",
                                                 "r.enable", "r.pause", "r.resume", "r.quit", "r.disable", "r.destroy"}))
        << "a component destroyed between frames gets no further update";
}

TEST_F(LifecycleTest, InactiveObjectsCreateTheirComponentsOnFirstActivation) {
    auto& object = E().CreateObject("sleeper");
    // Must come before AddComponent: on an active object the component would be created and
    // enabled at once.
    object.SetActive(false);
    object.AddComponent<Recorder>();
    Frames(1);
    EXPECT_TRUE(entries.empty());
    object.SetActive(true);
    Frames(1);
    EXPECT_EQ(entries, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.update"}));
}

TEST_F(LifecycleTest, AComponentAddedDuringAnUpdateStartsOnTheNextFrame) {
    E().CreateObject("spawner").AddComponent<Spawner>();
    // The new component is created and enabled during the spawner's update, but its start waits
    // for the next frame.
    Frames(1);
    EXPECT_EQ(entries, (std::vector<std::string>{"late.create", "late.enable"}));
    Frames(1);
    EXPECT_EQ(entries, (std::vector<std::string>{"late.create", "late.enable", "late.start", "late.update"}));
}

TEST_F(LifecycleTest, OnlyTypesWithAnUpdateStepOfTheirOwnOrInheritedUpdateEveryFrame) {
    // The update step drops a component whose type has none after its first frame; the rest
    // of its life goes on, and the ones around it keep their order.
    Quiet& quiet = E().CreateObject("quiet").AddComponent<Quiet>();
    E().CreateObject("a").AddComponent<Recorder>("a");
    E().CreateObject("loud").AddComponent<LoudAfterAll>();
    E().CreateObject("b").AddComponent<RecorderWithoutMore>("b");
    // Lets all the starts happen and the update step drop the quiet component; clearing the
    // journal then leaves just the steady state to compare.
    Frames(2);
    entries.clear();
    quiet.SetEnabled(false);
    // Enabling it again must not bring back a start or disturb the order of the other components'
    // updates.
    quiet.SetEnabled(true);
    Frames(2);
    EXPECT_EQ(entries, (std::vector<std::string>{"quiet.disable", "quiet.enable", "a.update", "loud.update", "b.update",
                                                 "a.update", "loud.update", "b.update"}));
}

TEST_F(LifecycleTest, RefsTestAbsentOnceDestroyedAndChildrenGoWithTheirParent) {
    auto& parent = E().CreateObject("parent");
    auto& child = E().CreateObject("child", &parent);
    Ref<Recorder> onChild = child.AddComponent<Recorder>();
    Ref<SceneObject> childRef = child;
    Ref<Recorder> empty;
    EXPECT_FALSE(empty);
    // Only the parent is destroyed; the child and its component must go with it, leaving no
    // objects.
    E().Destroy(parent);
    Frames(1);
    EXPECT_FALSE(onChild);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(onChild.Get(), nullptr);
    EXPECT_EQ(E().ObjectCount(), 0u);
}

TEST_F(LifecycleTest, FindQueriesSkipInactiveObjectsAndDisabledComponents) {
    auto& a = E().CreateObject("a");
    auto& ra = a.AddComponent<Recorder>();
    auto& b = E().CreateObject("b");
    auto& rb = b.AddComponent<Recorder>();
    EXPECT_EQ(E().FindFirst<Recorder>(), &ra);
    a.SetActive(false);
    EXPECT_EQ(E().FindFirst<Recorder>(), &rb);
    rb.SetEnabled(false);
    EXPECT_FALSE(E().FindFirst<Recorder>());
    a.SetActive(true);
    // Object a is active again, but b's component is still disabled, so one of the two is found.
    EXPECT_EQ(E().FindAll<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, LoadingASceneDestroysAllButTheKeptObjects) {
    auto& kept = E().CreateObject("kept");
    Ref<Recorder> keptRecorder = kept.AddComponent<Recorder>();
    E().KeepAcrossLoads(kept);
    Ref<SceneObject> gone = E().CreateObject("gone");
    int built = 0;
    // Registering only stores the builder. It runs during the frame after LoadScene, and the
    // counter shows that it ran once.
    E().RegisterScene("world", [&](Engine& e) {
        ++built;
        e.CreateObject("fresh");
    });
    E().LoadScene("world");
    Frames(1);
    EXPECT_TRUE(keptRecorder);
    EXPECT_FALSE(gone);
    EXPECT_EQ(built, 1);
    EXPECT_NE(E().FindObject("fresh"), nullptr);
}

TEST_F(LifecycleTest, InstantiateBuildsANewObjectFromATemplateEachTime) {
    // A prefab is a function run on each new root, so two instances under the same name share
    // neither object nor component.
    Prefab prefab = [](SceneObject& root) { root.AddComponent<Recorder>("copy"); };
    auto& first = E().Instantiate(prefab, "enemy");
    auto& second = E().Instantiate(prefab, "enemy");
    EXPECT_NE(first.GetInstanceID(), second.GetInstanceID());
    EXPECT_NE(first.GetComponent<Recorder>(), second.GetComponent<Recorder>());
}

namespace {
struct Counter {
    int value = 0;
};
}  // namespace

TEST(ClassStateTest, ClassLevelStateStartsFreshWithEveryRunOfTheApp) {
    MemoryKeyValueStore store;
    {
        Engine first(store);
        // The changed value must end with this engine's scope. Both engines use the same store, so
        // the fresh 0 below does not come from a different one.
        ClassState<Counter>::Get().value = 5;
        EXPECT_EQ(ClassState<Counter>::Get().value, 5);
    }
    Engine second(store);
    EXPECT_EQ(ClassState<Counter>::Get().value, 0);
}

namespace {
struct RacedState {
    engine::ConcurrentEvent<> event;
};
}  // namespace

// An SDK thread may be the first to touch a class state: every racer gets the one state, and
// no subscription made through it is lost.
TEST(ClassStateTest, FirstUseRacedFromManyThreadsCreatesOneState) {
    MemoryKeyValueStore store;
    constexpr int kThreads = 8;
    // A race may not show in a single run, so it is tried 50 times, each with a new engine whose
    // class state has not been created yet.
    for (int run = 0; run < 50; ++run) {
        Engine app(store);
        std::atomic<bool> go{false};
        std::vector<RacedState*> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Holds the threads back until all of them exist, so that their first calls to Get
                // come as close together as possible.
                while (!go.load()) {
                }
                auto& state = ClassState<RacedState>::Get();
                state.event.Subscribe(engine::Delegate<void()>::FromFunction(+[] {}));
                // Each thread writes its own slot of a vector sized beforehand, so no lock is
                // needed; the slots are read only after the joins.
                seen[t] = &state;
            });
        }
        go.store(true);
        for (auto& th : threads) th.join();
        for (auto* s : seen) ASSERT_EQ(s, seen[0]) << "run " << run;
        // Had two states been created, the eight subscriptions would be split between them and
        // this count would fall short.
        ASSERT_EQ(ClassState<RacedState>::Get().event.Count(), static_cast<size_t>(kThreads)) << "run " << run;
    }
}
