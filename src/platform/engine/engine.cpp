#include "platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace engine {

namespace {
// Serial numbers of routines, unique across runs, so a handle kept from an earlier run of
// the app never names a routine of this one.
std::atomic<uint64_t> lastRoutineSerial{0};
std::atomic<size_t> lastTypeSlot{0};
// How far ahead the frame's walks ask for memory.
constexpr size_t kPrefetchAhead = 8;

template <class Less>
void InsertSorted(std::vector<Component*>& list, size_t from, Component* c, Less less) {
    // Nearly always at the end: what is added is usually the newest.
    if (list.size() <= from || less(list.back(), c)) {
        list.push_back(c);
        return;
    }
    list.insert(std::upper_bound(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(), c, less), c);
}
// Waits compare times in double; this absorbs the rounding of summed frame deltas, so that
// 240 frames of 1/60 s end a 4-second wait on the 240th frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Engine::Engine(KeyValueStore& store, EngineConfig config) : store_(store) {
    Engine* expected = nullptr;
    if (!current_.compare_exchange_strong(expected, this)) {
        std::fputs("a second Engine was constructed while one is running\n", stderr);
        std::abort();
    }
    clock_.SetUtcNow(config.utcStart);
}

Engine::~Engine() {
    // The process ends: no callbacks. Routine frames go first (their locals may refer to
    // components), then the objects, then the class-level state of this run.
    for (RoutineState* r : routines_) {
        if (!r) continue;
        RoutineBooks& books = BooksOf(*r);
        books.state = nullptr;
        Routine::FrameOf(*r).destroy();
        books.condition = nullptr;
    }
    for (RoutineBooks* books : endedRoutines_) books->condition = nullptr;
    routines_.clear();
    endedRoutines_.clear();
    toStart_.clear();
    updateList_.clear();
    updateJoining_.clear();
    typeIndexes_.clear();
    for (auto& o : objects_) o->MarkDead();
    objects_.clear();
    classStates_.Clear();
    current_.store(nullptr);
}

void Engine::NoEngineRunning() {
    std::fputs("no Engine is running\n", stderr);
    std::abort();
}

// --- main loop --------------------------------------------------------------------------------

void Engine::Tick(double realDelta) {
    // Most frames start nothing, destroy nothing and load no scene: those steps are looked
    // at here, and called only when they have work.
    clock_.BeginFrame(realDelta);
    queue_.Drain();
    if (!toStart_.empty()) StartPending();
    UpdateComponents();
    ResumeRoutines();
    AdvanceSystems();
    if (destructionsPending_) RunDestructions();
    if (sceneLoadPending_) BuildPendingScene();
}

void Engine::Advance(double realSeconds) {
    const double step = FrameInterval();
    const auto frames = static_cast<int64_t>(std::llround(realSeconds / step));
    for (int64_t i = 0; i < frames; ++i) Tick(step);
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Tick(FrameInterval());
}

template <class F>
void Engine::ForEachLiveComponent(F f) {
    // Hooks may create objects; walk a snapshot and skip what died meanwhile.
    std::vector<Ref<Component>> live;
    for (const auto& o : objects_) {
        if (o->destroyPending_ || !o->ActiveInHierarchy()) continue;
        for (const auto& c : o->components_) {
            if (c->flags_.live && !c->flags_.destroyPending) live.emplace_back(c.get());
        }
    }
    for (const auto& ref : live) {
        Component* c = ref.Get();
        if (c && c->flags_.live && !c->flags_.destroyPending && c->object_->ActiveInHierarchy()) f(*c);
    }
}

void Engine::SetAppPaused(bool paused) {
    paused_ = paused;
    ForEachLiveComponent([paused](Component& c) { c.OnAppPause(paused); });
}

void Engine::Quit() {
    ForEachLiveComponent([](Component& c) { c.OnAppQuit(); });
}

void Engine::StartPending() {
    // Components that were added before this step and are live now start, in the order
    // they were added. A component that is not live waits: it joins the list again when it
    // becomes live (a component on an inactive object starts once it is active at a frame's
    // start step). One added during the starts starts next frame; one added earlier that a
    // start makes live joins this batch if its turn has not passed yet (see BecameLive).
    if (toStart_.empty()) return;
    startBatch_.swap(toStart_);
    startBatchBefore_ = lastComponentOrder_ + 1;
    starting_ = true;
    for (startCursor_ = 0; startCursor_ < startBatch_.size(); ++startCursor_) {
        Component* c = startBatch_[startCursor_];
        c->waitsToStart_ = false;
        if (c->flags_.started || c->flags_.destroyPending || !c->flags_.live) continue;
        c->flags_.started = true;
        c->OnStart();
    }
    starting_ = false;
    startBatch_.clear();
}

void Engine::UpdateComponents() {
    // The list holds the components that were live at the start of this step; one that
    // turns live during it waits for the next frame, one switched off or destroyed on the
    // way is skipped. The components of an object marked for destruction before this step
    // are skipped; one marked during it still updates. (Live implies that the object is
    // active in the hierarchy: deactivation disables every component before it returns.)
    // A component whose type has no update step of its own is called once, through the
    // base class's, and then leaves the list for good.
    if (updateListStale_ || !updateJoining_.empty()) SyncUpdateList();
    for (SceneObject* o : pendingObjects_) {
        for (const auto& c : o->components_) c->flags_.objectLeaving = true;
    }
    // Nothing changes the list until the destruction step, so the walk keeps its own copy
    // of where it is: an update the compiler cannot see into does not make it read the
    // list's address again, which would lengthen each call's wait for its target.
    Component* const* const list = updateList_.data();
    const size_t count = updateList_.size();
    for (size_t i = 0; i < count; ++i) {
        // Components of different sizes lie apart: ask for one a few places ahead, its first
        // two lines (a game component's own members mostly lie past the first).
        if (i + kPrefetchAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(list[i + kPrefetchAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        Component* c = list[i];
        if (c->Updates()) c->OnUpdate();
    }
}

void Engine::Index(Component& c) {
    for (auto& index : typeIndexes_) {
        if (index.matches && index.matches(c)) InsertSorted(index.members, 0, &c, CreatedBefore);
    }
}

void Engine::BecameLive(Component& c) {
    if (!c.listedForUpdate_ && !c.noUpdateStep_) {
        c.listedForUpdate_ = true;
        updateJoining_.push_back(&c);
    }
    if (c.flags_.started || c.waitsToStart_) return;
    c.waitsToStart_ = true;
    if (starting_ && c.order_ < startBatchBefore_ && startBatch_[startCursor_]->order_ < c.order_) {
        InsertSorted(startBatch_, startCursor_ + 1, &c, AddedEarlier);
    } else {
        InsertSorted(toStart_, 0, &c, AddedEarlier);
    }
}

void Engine::SyncUpdateList() {
    const auto leaves = [](Component* c) {
        if (c->flags_.live && !c->noUpdateStep_) return false;
        c->listedForUpdate_ = false;
        return true;
    };
    if (updateListStale_) {
        updateListStale_ = false;
        std::erase_if(updateList_, leaves);
    }
    if (updateJoining_.empty()) return;
    std::erase_if(updateJoining_, leaves);
    if (!std::is_sorted(updateJoining_.begin(), updateJoining_.end(), CreatedBefore)) {
        std::sort(updateJoining_.begin(), updateJoining_.end(), CreatedBefore);
    }
    if (updateList_.empty() || updateJoining_.empty() || CreatedBefore(updateList_.back(), updateJoining_.front())) {
        updateList_.insert(updateList_.end(), updateJoining_.begin(), updateJoining_.end());
    } else {
        updateScratch_.clear();
        std::merge(updateList_.begin(), updateList_.end(), updateJoining_.begin(), updateJoining_.end(),
                   std::back_inserter(updateScratch_), CreatedBefore);
        updateList_.swap(updateScratch_);
    }
    updateJoining_.clear();
}

size_t Engine::NextTypeSlot() { return lastTypeSlot.fetch_add(1, std::memory_order_relaxed); }

void Engine::BuildIndex(size_t slot, bool (*matches)(const Component&)) const {
    if (slot >= typeIndexes_.size()) typeIndexes_.resize(slot + 1);
    TypeIndex& index = typeIndexes_[slot];
    index.matches = matches;
    index.members.clear();
    for (const auto& o : objects_) {
        for (const auto& c : o->components_) {
            if (!c->destroyed_ && matches(*c)) index.members.push_back(c.get());
        }
    }
}

// --- routines ---------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    auto frame = routine.Release();
    if (!frame) return {};
    if (owner.flags_.destroyPending || !owner.object_->activeInHierarchy_) {
        Log::Error("Routine couldn't be started because the object '" + owner.GetName() + "' is inactive.", &owner);
        frame.destroy();
        return {};
    }
    if (freeRoutines_.empty()) {
        auto books = std::make_unique<RoutineBooks[]>(kRoutineBlock);
        const auto base = static_cast<uint32_t>(routineBooks_.size() * kRoutineBlock);
        for (size_t i = kRoutineBlock; i-- > 0;) {
            books[i].index = base + static_cast<uint32_t>(i);
            freeRoutines_.push_back(&books[i]);
        }
        routineBooks_.push_back(std::move(books));
    }
    RoutineBooks& books = *freeRoutines_.back();
    freeRoutines_.pop_back();
    books.serial = lastRoutineSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    RoutineState& state = frame.promise().state;
    books.state = &state;
    books.owner = &owner;
    state.books = books.index;
    state.slot = static_cast<uint32_t>(routines_.size());
    // Before this frame's resume step its first wait may not end in this frame; from the
    // step on, the step has passed it by already.
    state.fresh = clock_.FrameCount() > routineStepFrame_;
    books.prevOfOwner = owner.lastRoutine_;
    if (owner.lastRoutine_) {
        owner.lastRoutine_->nextOfOwner = &books;
    } else {
        owner.firstRoutine_ = &books;
    }
    owner.lastRoutine_ = &books;
    routines_.push_back(&state);
    const RoutineHandle handle(books.index, books.serial);
    Resume(state);
    return handle;
}

RoutineBooks* Engine::FindRoutine(uint32_t index, uint64_t serial) const {
    if (index / kRoutineBlock >= routineBooks_.size()) return nullptr;
    RoutineBooks& books = BooksAt(index);
    return books.serial == serial ? &books : nullptr;
}

void Engine::StopRoutine(const RoutineHandle& handle) {
    if (RoutineBooks* books = handle.Find()) StopRoutine(*books);
}

void Engine::StopRoutinesOf(const Component& owner) {
    // Only this owner's routines: destroying many objects at once stays linear.
    for (RoutineBooks* r = owner.firstRoutine_; r;) {
        RoutineBooks* next = r->nextOfOwner;
        StopRoutine(*r);
        r = next;
    }
}

void Engine::StopRoutine(RoutineBooks& books) {
    if (books.over) return;
    books.over = true;
    routinesEnded_ = true;
    RoutineState& state = *books.state;
    state.stopped = true;
    if (!state.running) DestroyFrame(books);  // a running body is freed once it suspends (see Resume)
}

void Engine::DestroyFrame(RoutineBooks& books) {
    // The list forgets the frame first: its locals' destructors are the game's code.
    RoutineState& state = *std::exchange(books.state, nullptr);
    routines_[state.slot] = nullptr;
    endedRoutines_.push_back(&books);
    Routine::FrameOf(state).destroy();
}

inline void Engine::Resume(RoutineState& state) {
    state.running = true;
    state.wait = WaitKind::None;
    Routine::FrameOf(state).resume();
    state.running = false;
    if (state.finished || state.stopped) [[unlikely]] EndRoutine(state);
}

void Engine::EndRoutine(RoutineState& state) {
    RoutineBooks& books = BooksOf(state);
    books.over = true;
    routinesEnded_ = true;
    if (books.error) ReportRoutineError(books);  // an exception ends the routine
    DestroyFrame(books);
}

void Engine::ReportRoutineError(RoutineBooks& books) {
    Component& owner = *books.owner;
    try {
        std::rethrow_exception(std::exchange(books.error, nullptr));
    } catch (const std::exception& e) {
        Log::Error("Exception in a routine of '" + owner.GetName() + "': " + e.what(), &owner);
    } catch (...) {
        Log::Error("Exception in a routine of '" + owner.GetName() + "'", &owner);
    }
}

inline bool Engine::WaitIsOver(const RoutineState& state) const {
    switch (state.wait) {
        case WaitKind::GameSeconds: return clock_.GameTime() - state.waitStart + kTimeEpsilon >= state.waitSeconds;
        case WaitKind::RealSeconds: return clock_.RealTime() - state.waitStart + kTimeEpsilon >= state.waitSeconds;
        case WaitKind::NextFrame: return true;
        case WaitKind::Until: return ConditionHolds(state);
        case WaitKind::None: return false;
    }
    return false;
}

bool Engine::ConditionHolds(const RoutineState& state) const {
    const RoutineBooks& books = BooksOf(state);
    // The condition is the game's code: it may stop the routine it belongs to, and then the
    // state has gone with its frame.
    return books.condition && books.condition() && !books.over;
}

void Engine::ResumeRoutines() {
    // Routines started during this step already ran to their first wait; they are past
    // `count` and wait for the next frame.
    const size_t count = routines_.size();
    routineStepFrame_ = clock_.FrameCount();
    for (size_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count) __builtin_prefetch(routines_[i + kPrefetchAhead]);
        RoutineState* state = routines_[i];
        if (!state) continue;  // its frame has gone
        // One test for both ways a routine sits a step out (the flags share a byte).
        if (state->ownerLeaving | state->fresh) [[unlikely]] {
            state->fresh = false;
            continue;
        }
        if (WaitIsOver(*state)) Resume(*state);
    }
    ReleaseEndedRoutines();
}

void Engine::ReleaseEndedRoutines() {
    if (!routinesEnded_) return;
    routinesEnded_ = false;
    size_t kept = 0;
    for (RoutineState* state : routines_) {
        if (!state) continue;
        state->slot = static_cast<uint32_t>(kept);
        routines_[kept++] = state;
    }
    routines_.resize(kept);
    // Cleared away in the order they were started, whatever the order they ended in. What a
    // record lets go of may stop more: those wait for the next round.
    const auto endedCount = static_cast<std::ptrdiff_t>(endedRoutines_.size());
    const auto bySerial = [](const RoutineBooks* a, const RoutineBooks* b) { return a->serial < b->serial; };
    if (!std::is_sorted(endedRoutines_.begin(), endedRoutines_.end(), bySerial)) {
        std::sort(endedRoutines_.begin(), endedRoutines_.end(), bySerial);
    }
    for (std::ptrdiff_t i = 0; i < endedCount; ++i) Release(*endedRoutines_[static_cast<size_t>(i)]);
    endedRoutines_.erase(endedRoutines_.begin(), endedRoutines_.begin() + endedCount);
}

void Engine::Release(RoutineBooks& books) {
    Component& owner = *books.owner;
    (books.prevOfOwner ? books.prevOfOwner->nextOfOwner : owner.firstRoutine_) = books.nextOfOwner;
    (books.nextOfOwner ? books.nextOfOwner->prevOfOwner : owner.lastRoutine_) = books.prevOfOwner;
    books.owner = nullptr;
    books.condition = nullptr;
    books.error = nullptr;
    books.serial = 0;
    books.over = false;
    books.prevOfOwner = books.nextOfOwner = nullptr;
    freeRoutines_.push_back(&books);
}

// --- frame systems ------------------------------------------------------------------------------

void Engine::AddFrameSystem(FrameSystem* system) {
    if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) {
        systems_.push_back(system);
        ++systemsVersion_;
    }
}

void Engine::RemoveFrameSystem(FrameSystem* system) {
    if (std::erase(systems_, system) > 0) ++systemsVersion_;
}

void Engine::AdvanceSystems() {
    // A system may add or remove systems while it advances: walk a copy, kept for reuse.
    // Most frames add or remove none, and then the walk needs no copy and no look-ups.
    const uint64_t version = systemsVersion_;
    if (snapshotVersion_ != version) {
        systemsSnapshot_.assign(systems_.begin(), systems_.end());
        snapshotVersion_ = version;
    }
    for (FrameSystem* s : systemsSnapshot_) {
        const bool registered =
            systemsVersion_ == version || std::find(systems_.begin(), systems_.end(), s) != systems_.end();
        if (registered) s->Advance(clock_);
    }
}

// --- scene ------------------------------------------------------------------------------------

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    objects_.push_back(std::move(object));
    if (parent) ref.SetParent(parent);
    return ref;
}

SceneObject& Engine::Instantiate(const Prefab& prefab, std::string name, SceneObject* parent) {
    SceneObject& root = CreateObject(std::move(name), parent);
    if (prefab) prefab(root);
    return root;
}

void Engine::MarkForDestruction(SceneObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    pendingObjects_.push_back(&object);
    destructionsPending_ = true;
    for (SceneObject* child : object.children_) MarkForDestruction(*child);
}

void Engine::Destroy(SceneObject& object) { MarkForDestruction(object); }

void Engine::Destroy(Component& component) {
    // A component of an object on its way out goes with its object.
    if (!component.flags_.destroyPending && !component.object_->destroyPending_) pendingComponents_.push_back(&component);
    component.flags_.destroyPending = true;
    for (RoutineBooks* r = component.firstRoutine_; r; r = r->nextOfOwner) {
        if (r->state) r->state->ownerLeaving = true;
    }
    destructionsPending_ = true;
}

void Engine::KeepAcrossLoads(SceneObject& object) {
    // Only a root object is kept; a child is kept with its root.
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->keepAcrossLoads_ = true;
}

void Engine::RegisterScene(const std::string& name, std::function<void(Engine&)> builder) {
    scenes_[name] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
    for (auto& o : objects_) {
        if (!o->parent_ && !o->keepAcrossLoads_) MarkForDestruction(*o);
    }
    sceneToLoad_ = name;
    sceneLoadPending_ = true;
}

void Engine::BuildPendingScene() {
    if (!sceneLoadPending_) return;
    sceneLoadPending_ = false;
    sceneName_ = sceneToLoad_;
    auto it = scenes_.find(sceneName_);
    if (it == scenes_.end()) {
        Log::Error("Scene '" + sceneName_ + "' couldn't be loaded: no such scene.");
        return;
    }
    it->second(*this);
}

SceneObject* Engine::FindObject(const std::string& name) const {
    for (const auto& o : objects_) {
        if (!o->destroyPending_ && o->name_ == name) return o.get();
    }
    return nullptr;
}

void Engine::DestroyNow(Component& c) {
    if (c.object_->ActiveInHierarchy()) c.object_->Disable(c);
    StopRoutinesOf(c);
    if (c.created_) c.OnDestroy();
    StopRoutinesOf(c);  // OnDestroy may have started one
    c.destroyed_ = true;
    c.MarkDead();
}

void Engine::RunDestructions() {
    // Hooks run during destruction may destroy more; loop until nothing is pending. Each
    // round destroys, in creation order, the components marked on their own, then the
    // marked objects with all their components.
    while (destructionsPending_) {
        destructionsPending_ = false;
        dyingObjects_.swap(pendingObjects_);
        pendingObjects_.clear();
        dyingComponents_.clear();
        for (Component* c : pendingComponents_) {
            if (!c->object_->destroyPending_) dyingComponents_.push_back(c);
        }
        pendingComponents_.clear();
        // Usually marked in creation order already.
        const auto objectBefore = [](const SceneObject* a, const SceneObject* b) { return a->order_ < b->order_; };
        if (!std::is_sorted(dyingObjects_.begin(), dyingObjects_.end(), objectBefore)) {
            std::sort(dyingObjects_.begin(), dyingObjects_.end(), objectBefore);
        }
        if (!std::is_sorted(dyingComponents_.begin(), dyingComponents_.end(), CreatedBefore)) {
            std::sort(dyingComponents_.begin(), dyingComponents_.end(), CreatedBefore);
        }

        for (Component* c : dyingComponents_) DestroyNow(*c);
        for (SceneObject* o : dyingObjects_) {
            // By index: a hook may add a component to the object, which goes too.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                c.flags_.destroyPending = true;
                DestroyNow(c);
            }
            o->MarkDead();
        }
        ForgetDestroyed();
        for (Component* c : dyingComponents_) {
            auto& list = c->object_->components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        for (SceneObject* o : dyingObjects_) {
            if (o->parent_ && !o->parent_->destroyPending_) o->parent_->childrenToForget_ = true;
        }
        for (SceneObject* o : dyingObjects_) {
            SceneObject* parent = o->parent_;
            if (!parent || !parent->childrenToForget_) continue;
            parent->childrenToForget_ = false;
            std::erase_if(parent->children_, [](const SceneObject* child) { return !child->IsAlive(); });
        }
        if (!dyingObjects_.empty()) {
            std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->IsAlive(); });
        }
        dyingObjects_.clear();
    }
}

void Engine::ForgetDestroyed() {
    // Before their memory goes: no list may keep a destroyed component.
    const auto destroyed = [](const Component* c) { return c->destroyed_; };
    std::erase_if(toStart_, destroyed);
    std::erase_if(updateList_, destroyed);
    std::erase_if(updateJoining_, destroyed);
    for (auto& index : typeIndexes_) std::erase_if(index.members, destroyed);
    ReleaseEndedRoutines();
}

}  // namespace engine
