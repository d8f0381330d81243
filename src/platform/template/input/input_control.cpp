/*
 * Holds one shared input mode and passes the new mode to subscribers on a switch.
 */
#include "platform/template/input/input_control.h"

#include "platform/engine/class_state.h"

namespace tmpl {

InputControl& InputControl::Class() { return engine::ClassState<InputControl>::Get(); }

InputMode InputControl::Mode() { return Class().mode_; }

void InputControl::SetMode(InputMode mode) {
    InputControl& control = Class();
    if (control.mode_ == mode) return;
    // Stored before the notice, so a listener that calls Mode reads the new value.
    control.mode_ = mode;
    control.changed_.Raise(mode);
}

engine::Event<InputMode>& InputControl::OnModeChanged() { return Class().changed_; }

}  // namespace tmpl
