#pragma once
// The current input mode, class-level, with a notice when it changes. A run starts under the
// on-screen joystick, as the game starts on a phone; the host (the simulator, a test, a
// connected device) switches it.

#include "platform/engine/event.h"
#include "platform/template/input/input_mode.h"

namespace tmpl {

class InputControl {
public:
    static InputMode Mode();
    // Raises the notice only when the mode actually changes.
    static void SetMode(InputMode mode);
    static engine::Event<InputMode>& OnModeChanged();

    // Public for ClassState; use the static operations.
    InputControl() = default;

private:
    static InputControl& Class();

    InputMode mode_ = InputMode::UIJoystick;
    engine::Event<InputMode> changed_;
};

}  // namespace tmpl
