/*
 * Keeps a component's enabled switch and hands the rest on: name and hierarchy state come from its
 * scene object, routines from the engine.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace engine {

Component::~Component() = default;

void Component::OnUpdate() {
    // BecameLive checks this flag, so enabling the component again never puts it back on the
    // update list.
    noUpdateStep_ = true;
    object_->GetEngine().StoppedBeingLive();  // it leaves the list at the next update step
}

const std::string& Component::GetName() const { return object_->GetName(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The new value is already stored, so under an inactive object only the flag changes and no
    // hook runs here.
    if (flags_.destroyPending || !object_->ActiveInHierarchy()) return;
    if (enabled) {
        object_->CreateAndEnable(*this);
    } else {
        object_->Disable(*this);
    }
}

bool Component::IsActiveAndEnabled() const { return enabled_ && !flags_.destroyPending && object_->ActiveInHierarchy(); }

RoutineHandle Component::StartRoutine(Routine routine) { return object_->GetEngine().StartRoutine(*this, std::move(routine)); }

void Component::StopRoutine(const RoutineHandle& handle) { object_->GetEngine().StopRoutine(handle); }

// A routine that calls this from its own body is marked stopped, and its frame is freed once it
// suspends.
void Component::StopAllRoutines() { object_->GetEngine().StopRoutinesOf(*this); }

}  // namespace engine
