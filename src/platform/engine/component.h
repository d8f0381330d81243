#pragma once
// A behaviour attached to a scene object. The engine calls the lifecycle hooks below; see
// engine.h for their order within a frame.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"

namespace engine {

class SceneObject;
class Engine;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& GetSceneObject() const { return *object_; }
    Transform& GetTransform() const { return *transform_; }  // its scene object's
    const std::string& GetName() const override;  // the scene object's name

    // A disabled component gets no updates and is skipped by the find queries; its object
    // stays as it is.
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Runs the routine's body at once up to its first wait. Refused (logged, empty handle)
    // when this component's object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

protected:
    // Lifecycle hooks, in the order they come:
    virtual void OnCreate() {}             // once, when first active (at once when added to an active object)
    virtual void OnEnable() {}             // each time it becomes active and enabled
    virtual void OnStart() {}              // once, at the first frame step after it was enabled
    // OnUpdate, each frame while active and enabled, comes here (it is private below).
    virtual void OnDisable() {}            // each time it stops being active and enabled
    virtual void OnDestroy() {}            // once, when destroyed (only if it was created)
    virtual void OnAppPause(bool /*paused*/) {}  // app went to the background (true) or came back
    virtual void OnAppQuit() {}            // app quitting

private:
    friend class SceneObject;
    friend class Engine;

    // Each frame while active and enabled; override it to have an update step. Private, so
    // that no override calls this one: it runs only for a type that has no update step of
    // its own, and takes the component out of the update step for good, so that the frame
    // walks only the components that do something there.
    virtual void OnUpdate();

    // What the update step asks of every component, side by side so that it reads them as
    // one word (and first, so that they fill the space the base class leaves at its end).
    struct Flags {
        bool started = false;
        bool live = false;  // OnEnable has run and OnDisable not yet
        bool destroyPending = false;
        bool objectLeaving = false;  // its object was marked for destruction before this frame's updates
    };
    // Started, live, not being destroyed and its object not leaving: OnUpdate runs.
    bool Updates() const {
        static constexpr auto kUpdates = std::bit_cast<uint32_t>(Flags{true, true, false, false});
        return std::bit_cast<uint32_t>(flags_) == kUpdates;
    }

    Flags flags_;
    SceneObject* object_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, kept here so that reaching it needs no call
    uint64_t order_ = 0;  // when it was added, across the whole run
    bool enabled_ = true;
    bool created_ = false;
    bool destroyed_ = false;    // OnDestroy has run (or was skipped): only the memory is left
    bool waitsToStart_ = false;  // in the engine's list of components to start
    bool listedForUpdate_ = false;  // in the engine's update list (or joining it)
    bool noUpdateStep_ = false;     // its type does not override OnUpdate (found at its first update)
    // The routines this component started and that have not been cleared away yet.
    RoutineBooks* firstRoutine_ = nullptr;
    RoutineBooks* lastRoutine_ = nullptr;
};

}  // namespace engine
