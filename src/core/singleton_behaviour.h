#pragma once
// Base of every scene component the game keeps exactly one of, reachable from anywhere
// through Instance(): found in the scene or created on first use, duplicates rejected, and
// kept across scene loads.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "core/type_name.h"

template <class T>
class SingletonBehaviour : public engine::Component {
public:
    // Survive scene loads; the scene may switch it off for a placed instance.
    bool dontDestroyOnLoad = true;

    // The registered instance, found or created on first use; never absent. Main thread
    // only: it may search the scene and create. Other threads use Registered().
    static T& Instance() {
        State& state = Class();
        if (state.instance) return *state.instance.Get();
        engine::Engine& engine = engine::Engine::Current();
        state.Register(engine.FindFirst<T>());
        if (!state.instance) {
            const std::string name = TypeName<T>();
            engine::SceneObject& object = engine.CreateObject("");
            T& created = object.AddComponent<T>();  // its creation step runs now and registers it
            state.Register(engine::Ref<T>(created));
            object.SetName(name);
            engine::Log::Warning("Create new instance of " + name);
        }
        T& instance = *state.instance.Get();
        if (instance.dontDestroyOnLoad) engine.KeepAcrossLoads(instance.GetSceneObject());
        return instance;
    }

    // The flag the instances keep: set by every creation, cleared by every destruction,
    // a rejected duplicate's included. Not a test of the registered instance: see Registered().
    static bool IsInstanceExisting() { return Class().instanceExisting.load(std::memory_order_acquire); }

    // The registered instance while it is present and alive, else null. Never searches or
    // creates, and is safe from any thread (the banner network reports paid impressions from
    // its own). The caller on another thread relies on the instance living for the run.
    static T* Registered() {
        State& state = Class();
        std::lock_guard lock(state.lock);
        return state.instance.Get();
    }

protected:
    // Derived classes that override these call the base first.
    void OnCreate() override {
        State& state = Class();
        state.instanceExisting.store(true, std::memory_order_release);
        if (state.instance) {
            // A second component of the type: its whole object goes, silently.
            if (state.instance.Raw()->GetInstanceID() != GetInstanceID()) {
                GetSceneObject().GetEngine().Destroy(GetSceneObject());
            }
            return;
        }
        state.Register(engine::Ref<T>(static_cast<T*>(this)));
        if (dontDestroyOnLoad) GetSceneObject().GetEngine().KeepAcrossLoads(GetSceneObject());
    }

    void OnDestroy() override {
        // The reference stays; a destroyed instance tests absent, so the next query searches again.
        Class().instanceExisting.store(false, std::memory_order_release);
    }

    // True when this component is the registered instance (not a rejected duplicate).
    bool IsRegisteredInstance() const { return Class().instance.Raw() == this; }

private:
    struct State {
        // Written on the main thread under `lock`; read there without it, elsewhere with it.
        engine::Ref<T> instance;
        std::mutex lock;
        std::atomic<bool> instanceExisting{false};

        void Register(engine::Ref<T> registered) {
            std::lock_guard hold(lock);
            instance = std::move(registered);
        }
    };
    static State& Class() { return engine::ClassState<State>::Get(); }
};
