#include "platform/engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace engine {

namespace {
std::atomic<Engine*> current{nullptr};
// Waits compare times in double; this absorbs the rounding of summed frame deltas, so that
// 240 frames of 1/60 s end a 4-second wait on the 240th frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Engine::Engine(KeyValueStore& store, EngineConfig config) : store_(store) {
    Engine* expected = nullptr;
    if (!current.compare_exchange_strong(expected, this)) {
        std::fputs("a second Engine was constructed while one is running\n", stderr);
        std::abort();
    }
    clock_.SetUtcNow(config.utcStart);
}

Engine::~Engine() {
    // The process ends: no callbacks. Routine frames go first (their locals may refer to
    // components), then the objects, then the class-level state of this run.
    for (auto& r : routines_) {
        r->running = false;
        r->Destroy();
    }
    routines_.clear();
    toStart_.clear();
    for (auto& o : objects_) o->MarkDead();
    objects_.clear();
    classStates_.Clear();
    current.store(nullptr);
}

Engine& Engine::Current() {
    Engine* engine = current.load(std::memory_order_acquire);
    if (!engine) {
        std::fputs("no Engine is running\n", stderr);
        std::abort();
    }
    return *engine;
}

bool Engine::HasCurrent() { return current.load(std::memory_order_acquire) != nullptr; }

// --- main loop --------------------------------------------------------------------------------

void Engine::Tick(double realDelta) {
    clock_.BeginFrame(realDelta);
    queue_.Drain();
    StartPending();
    UpdateComponents();
    ResumeRoutines();
    AdvanceSystems();
    RunDestructions();
    BuildPendingScene();
}

double Engine::FrameInterval() const {
    const int fps = clock_.TargetFrameRate();
    return 1.0 / (fps > 0 ? fps : 60);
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
            if (c->live_ && !c->destroyPending_) live.emplace_back(c.get());
        }
    }
    for (const auto& ref : live) {
        Component* c = ref.Get();
        if (c && c->live_ && !c->destroyPending_ && c->object_->ActiveInHierarchy()) f(*c);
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
    // Components that were added earlier and are live now start; the others stay pending
    // (a component on an inactive object starts once it is active at a frame's start step).
    std::vector<Component*> batch;
    batch.swap(toStart_);
    std::vector<Component*> keep;
    for (Component* c : batch) {
        if (c->started_ || c->destroyPending_) continue;
        if (!c->live_) {
            keep.push_back(c);
            continue;
        }
        c->started_ = true;
        c->OnStart();
    }
    // Components added during the starts are already in toStart_; they start next frame.
    toStart_.insert(toStart_.begin(), keep.begin(), keep.end());
}

void Engine::UpdateComponents() {
    ForEachLiveComponent([](Component& c) {
        if (c.started_) c.OnUpdate();
    });
}

// --- routines ---------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    auto state = routine.TakeState();
    if (!state) return {};
    if (owner.destroyPending_ || !owner.object_->ActiveInHierarchy()) {
        Log::Error("Routine couldn't be started because the object '" + owner.GetName() + "' is inactive.", &owner);
        return {};
    }
    state->owner = &owner;
    routines_.push_back(state);
    Resume(*state);
    return RoutineHandle(state);
}

void Engine::StopRoutine(const RoutineHandle& handle) {
    auto state = handle.Lock();
    if (!state || state->finished) return;
    state->stopped = true;
    state->Destroy();  // a running body is freed once it suspends (see Resume)
}

void Engine::StopRoutinesOf(const Component& owner) {
    for (auto& r : routines_) {
        if (r->owner == &owner && !r->finished) {
            r->stopped = true;
            r->Destroy();
        }
    }
}

void Engine::Resume(RoutineState& state) {
    if (!state.handle || state.stopped || state.finished) return;
    state.running = true;
    state.wait = WaitKind::None;
    state.handle.resume();
    state.running = false;
    if (state.error) {
        try {
            std::rethrow_exception(std::exchange(state.error, nullptr));
        } catch (const std::exception& e) {
            Log::Error("Exception in a routine of '" + state.owner->GetName() + "': " + e.what(), state.owner);
        } catch (...) {
            Log::Error("Exception in a routine of '" + state.owner->GetName() + "'", state.owner);
        }
    }
    if (state.finished || state.stopped) state.Destroy();
}

bool Engine::WaitIsOver(const RoutineState& state) const {
    if (clock_.FrameCount() <= state.waitFrame) return false;
    switch (state.wait) {
        case WaitKind::GameSeconds: return clock_.GameTime() - state.waitStart + kTimeEpsilon >= state.waitSeconds;
        case WaitKind::RealSeconds: return clock_.RealTime() - state.waitStart + kTimeEpsilon >= state.waitSeconds;
        case WaitKind::NextFrame: return true;
        case WaitKind::Until: return state.condition && state.condition();
        case WaitKind::None: return false;
    }
    return false;
}

void Engine::ResumeRoutines() {
    // Routines started during this step already ran to their first wait; they are not in
    // the snapshot and wait for the next frame.
    const auto snapshot = routines_;
    for (const auto& state : snapshot) {
        if (state->finished || state->stopped || !state->handle) continue;
        if (!state->owner->IsAlive() || state->owner->destroyPending_) continue;
        if (WaitIsOver(*state)) Resume(*state);
    }
    std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& r) { return r->finished || r->stopped; });
}

// --- frame systems ------------------------------------------------------------------------------

void Engine::AddFrameSystem(FrameSystem* system) {
    if (system && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Engine::RemoveFrameSystem(FrameSystem* system) { std::erase(systems_, system); }

void Engine::AdvanceSystems() {
    const auto snapshot = systems_;
    for (FrameSystem* s : snapshot) {
        if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) s->Advance(clock_);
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
    destructionsPending_ = true;
    for (SceneObject* child : object.children_) MarkForDestruction(*child);
}

void Engine::Destroy(SceneObject& object) { MarkForDestruction(object); }

void Engine::Destroy(Component& component) {
    component.destroyPending_ = true;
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
    c.MarkDead();
}

void Engine::RunDestructions() {
    // Hooks run during destruction may destroy more; loop until nothing is pending.
    while (destructionsPending_) {
        destructionsPending_ = false;
        std::vector<SceneObject*> dying;
        std::vector<Component*> dyingComponents;
        for (const auto& o : objects_) {
            if (o->destroyPending_) {
                dying.push_back(o.get());
                continue;
            }
            for (const auto& c : o->components_) {
                if (c->destroyPending_) dyingComponents.push_back(c.get());
            }
        }
        for (Component* c : dyingComponents) DestroyNow(*c);
        for (SceneObject* o : dying) {
            for (const auto& c : o->components_) {
                c->destroyPending_ = true;
                DestroyNow(*c);
            }
            o->MarkDead();
        }
        auto isDead = [](Component* c) { return !c->IsAlive(); };
        std::erase_if(toStart_, isDead);
        std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& r) { return r->finished || r->stopped; });
        for (Component* c : dyingComponents) {
            auto& list = c->object_->components_;
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        for (SceneObject* o : dying) {
            if (o->parent_ && !o->parent_->destroyPending_) std::erase(o->parent_->children_, o);
        }
        std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->IsAlive(); });
    }
}

}  // namespace engine
