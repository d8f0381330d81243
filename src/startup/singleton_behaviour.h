#pragma once
// Base of every scene component the game keeps exactly one of, reachable from anywhere
// through Instance(): found in the scene or created on first use, duplicates rejected, and
// kept across scene loads.

#include <atomic>
#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "startup/type_name.h"

template <class T>
class SingletonBehaviour : public engine::Component {
public:
    // Survive scene loads; the scene may switch it off for a placed instance.
    bool dontDestroyOnLoad = true;

    // The registered instance, found or created on first use; never absent. Once an
    // instance is registered, this is an atomic load and a liveness test, safe off the main
    // thread (the banner network reports paid impressions from its own thread).
    static T& Instance() {
        State& state = Class();
        if (state.instance) return *state.instance.Get();
        engine::Engine& engine = engine::Engine::Current();
        state.instance = engine.FindFirst<T>();
        if (!state.instance) {
            const std::string name = TypeName<T>();
            engine::SceneObject& object = engine.CreateObject("");
            T& created = object.AddComponent<T>();  // its creation step runs now and registers it
            state.instance = engine::Ref<T>(created);
            object.SetName(name);
            engine::Log::Warning("Create new instance of " + name);
        }
        T& instance = *state.instance.Get();
        if (instance.dontDestroyOnLoad) engine.KeepAcrossLoads(instance.GetSceneObject());
        return instance;
    }

    static bool IsInstanceExisting() { return Class().instanceExisting.load(std::memory_order_acquire); }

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
        state.instance = engine::Ref<T>(static_cast<T*>(this));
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
        engine::Ref<T> instance;
        std::atomic<bool> instanceExisting{false};
    };
    static State& Class() { return engine::ClassState<State>::Get(); }
};
