#pragma once
// One run of the app. Constructing an Engine is "the app starts"; destroying it is "the
// process ends": nothing is called back then, objects simply go, as when a phone kills the
// process. Class-level state of game classes (ClassState) lives exactly as long.
//
// Frame order, one Tick(realDelta):
//   1. the clock moves on (frame counter, real time, game time += realDelta x time scale);
//   2. the main-thread queue is drained (actions posted during the drain wait a frame);
//   3. components that have not started yet and are active and enabled get OnStart;
//   4. active, enabled, started components get OnUpdate, in creation order (a component
//      added during this step starts on the next frame);
//   5. routines whose waits are over resume, in the order they were started;
//   6. frame systems advance (the tween library);
//   7. deferred destructions run: OnDisable, OnDestroy, then every Ref to them tests absent;
//   8. a scene load asked for during the frame builds its scene.
// Tests and the simulator rely on this order.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/class_state.h"
#include "platform/engine/clock.h"
#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/event.h"
#include "platform/engine/key_value_store.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread_queue.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"

namespace engine {

// Something advanced once per frame after the routines (step 6).
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void Advance(const Clock& clock) = 0;
};

// A template object: builds a new object each time it is instantiated.
using Prefab = std::function<void(SceneObject& root)>;

struct EngineConfig {
    UtcTime utcStart = UtcTime(std::chrono::seconds(1798761600));  // 2027-01-01 00:00:00 UTC
};

class Engine {
public:
    explicit Engine(KeyValueStore& store, EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; there is one at a time. Inline: game code reaches the clock
    // through it many times a frame.
    static Engine& Current() {
        Engine* engine = current_.load(std::memory_order_acquire);
        if (!engine) [[unlikely]] NoEngineRunning();
        return *engine;
    }
    static bool HasCurrent() { return current_.load(std::memory_order_acquire) != nullptr; }

    // --- the main loop -------------------------------------------------------------------
    void Tick(double realDelta);
    // Ticks at the target frame rate (60 when none is set) until `realSeconds` have passed.
    void Advance(double realSeconds);
    void RunFrames(int frames);
    double FrameInterval() const {
        const int fps = clock_.TargetFrameRate();
        return 1.0 / (fps > 0 ? fps : 60);
    }

    // The app goes to the background (true) or comes back (false): OnAppPause on every
    // active, enabled component.
    void SetAppPaused(bool paused);
    bool IsAppPaused() const { return paused_; }
    // OnAppQuit on every active, enabled component.
    void Quit();

    // --- services ---------------------------------------------------------------------------
    Clock& GetClock() { return clock_; }
    const Clock& GetClock() const { return clock_; }
    MainThreadQueue& GetMainThreadQueue() { return queue_; }
    void Post(MainThreadQueue::Action action) { queue_.Post(std::move(action)); }
    LogHub& Logs() { return logs_; }
    KeyValueStore& Store() { return store_; }
    Device& GetDevice() { return device_; }
    ClassStateRegistry& ClassStates() { return classStates_; }

    // Raised after every Save() through Prefs (true when it reached storage).
    Event<bool>& OnStoreSaved() { return onStoreSaved_; }

    void AddFrameSystem(FrameSystem* system);
    void RemoveFrameSystem(FrameSystem* system);

    // --- scene --------------------------------------------------------------------------------
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    SceneObject& Instantiate(const Prefab& prefab, std::string name, SceneObject* parent = nullptr);
    // Deferred to the end of the frame; children go too.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    void KeepAcrossLoads(SceneObject& object);
    // At the end of this frame: destroys every object that is not kept across loads, then
    // builds the named scene with the builder registered for it (an unknown name builds
    // nothing and is logged).
    void LoadScene(const std::string& name);
    void RegisterScene(const std::string& name, std::function<void(Engine&)> builder);
    const std::string& ActiveSceneName() const { return sceneName_; }

    // First active (in hierarchy) and enabled component of the type, in creation order.
    // Finds go through a per-type index, built on the first find of a type and kept as
    // components come and go, so they cost what they return, not the size of the scene.
    template <class T>
    Ref<T> FindFirst() const {
        for (Component* c : IndexOf<T>()) {
            if (Findable(*c)) return Ref<T>(static_cast<T*>(c));
        }
        return {};
    }
    template <class T>
    std::vector<Ref<T>> FindAll() const {
        std::vector<Ref<T>> found;
        ForEachFound<T>([&found](T& t) { found.emplace_back(&t); });
        return found;
    }
    // FindAll without making a list: `f(T&)` for each, in creation order. `f` must not add
    // a component of the type (destroying is fine: that waits for the end of the frame).
    template <class T, class F>
    void ForEachFound(F&& f) const {
        for (Component* c : IndexOf<T>()) {
            if (Findable(*c)) f(*static_cast<T*>(c));
        }
    }
    // Objects by name, active or not.
    SceneObject* FindObject(const std::string& name) const;
    size_t ObjectCount() const { return objects_.size(); }

    // --- routines (used by Component) ---------------------------------------------------------
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopRoutinesOf(const Component& owner);

    // The running engine's record of a routine, when the handle still names it.
    RoutineBooks* FindRoutine(uint32_t index, uint64_t serial) const;
    RoutineBooks& BooksOf(const RoutineState& state) const { return BooksAt(state.books); }

    int NextInstanceId() { return ++lastInstanceId_; }

private:
    friend class SceneObject;
    friend class Component;

    [[noreturn]] static void NoEngineRunning();
    static inline std::atomic<Engine*> current_{nullptr};

    // Components of one type (and its subtypes) in creation order, for the finds.
    struct TypeIndex {
        bool (*matches)(const Component&) = nullptr;  // null until the type is first looked up
        std::vector<Component*> members;
    };
    static size_t NextTypeSlot();
    template <class T>
    static size_t TypeSlot() {
        static const size_t slot = NextTypeSlot();
        return slot;
    }
    template <class T>
    const std::vector<Component*>& IndexOf() const {
        const size_t slot = TypeSlot<T>();
        if (slot >= typeIndexes_.size() || !typeIndexes_[slot].matches) {
            BuildIndex(slot, [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
        }
        return typeIndexes_[slot].members;
    }
    void BuildIndex(size_t slot, bool (*matches)(const Component&)) const;
    static bool Findable(const Component& c) {
        return !c.object_->destroyPending_ && c.object_->activeInHierarchy_ && !c.flags_.destroyPending && c.enabled_;
    }
    // Scene object and component bookkeeping, called by SceneObject.
    uint64_t NextObjectOrder() { return ++lastObjectOrder_; }
    uint64_t NextComponentOrder() { return ++lastComponentOrder_; }
    void Index(Component& c);
    void BecameLive(Component& c);
    // A component stopped being live, or turned out to have no update step: the update list
    // sheds it at the next update step.
    void StoppedBeingLive() { updateListStale_ = true; }
    void SyncUpdateList();
    void ForgetDestroyed();
    void ReleaseEndedRoutines();
    void Release(RoutineBooks& books);
    // Routine records are made this many at a time; their addresses never change.
    static constexpr size_t kRoutineBlock = 256;
    RoutineBooks& BooksAt(uint32_t index) const { return routineBooks_[index / kRoutineBlock][index % kRoutineBlock]; }

    void StartPending();
    void UpdateComponents();
    void ResumeRoutines();
    void AdvanceSystems();
    void RunDestructions();
    void BuildPendingScene();
    void Resume(RoutineState& state);
    void EndRoutine(RoutineState& state);
    void StopRoutine(RoutineBooks& books);
    void DestroyFrame(RoutineBooks& books);
    void ReportRoutineError(RoutineBooks& books);
    bool WaitIsOver(const RoutineState& state) const;
    bool ConditionHolds(const RoutineState& state) const;
    void MarkForDestruction(SceneObject& object);
    void DestroyNow(Component& component);
    template <class F>
    void ForEachLiveComponent(F f);
    static bool AddedEarlier(const Component* a, const Component* b) { return a->order_ < b->order_; }
    // The engine's order of components: by object, then by component within it.
    static bool CreatedBefore(const Component* a, const Component* b) {
        return a->object_->order_ != b->object_->order_ ? a->object_->order_ < b->object_->order_ : a->order_ < b->order_;
    }

    KeyValueStore& store_;
    Clock clock_;
    MainThreadQueue queue_;
    LogHub logs_;
    Device device_;
    Event<bool> onStoreSaved_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    uint64_t lastObjectOrder_ = 0;
    uint64_t lastComponentOrder_ = 0;

    // Live components that have not started, in the order they were added; the start
    // step works through `startBatch_`, the ones waiting at its beginning.
    std::vector<Component*> toStart_;
    std::vector<Component*> startBatch_;
    size_t startCursor_ = 0;
    uint64_t startBatchBefore_ = 0;  // components added before this one can join the batch
    bool starting_ = false;

    // Components that were live at some point, in creation order (object, then component);
    // the ones gone out of service leave it at the next update step.
    std::vector<Component*> updateList_;
    std::vector<Component*> updateJoining_;
    std::vector<Component*> updateScratch_;
    bool updateListStale_ = false;

    mutable std::vector<TypeIndex> typeIndexes_;

    // Routine records: a pool of books (blocks that never move) and its free list; the
    // running routines' states in the order they were started (null where a frame has gone
    // since the list was last cleared up), and the books of those gone frames.
    std::vector<std::unique_ptr<RoutineBooks[]>> routineBooks_;
    std::vector<RoutineBooks*> freeRoutines_;
    std::vector<RoutineState*> routines_;
    std::vector<RoutineBooks*> endedRoutines_;
    int64_t routineStepFrame_ = 0;  // the frame of the last resume step
    bool routinesEnded_ = false;

    // What the destruction step works through (the lists are kept for reuse).
    std::vector<SceneObject*> dyingObjects_;
    std::vector<Component*> dyingComponents_;
    std::vector<SceneObject*> pendingObjects_;
    std::vector<Component*> pendingComponents_;

    std::vector<FrameSystem*> systems_;
    std::vector<FrameSystem*> systemsSnapshot_;
    uint64_t systemsVersion_ = 0;   // moves on whenever a system is added or removed
    uint64_t snapshotVersion_ = ~uint64_t{0};  // the version the snapshot was copied at
    std::map<std::string, std::function<void(Engine&)>> scenes_;
    std::string sceneName_;
    std::string sceneToLoad_;
    bool sceneLoadPending_ = false;
    bool paused_ = false;
    bool destructionsPending_ = false;
    int lastInstanceId_ = 0;
    ClassStateRegistry classStates_;  // last member: class states go before anything else
};

}  // namespace engine
