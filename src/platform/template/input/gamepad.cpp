/*
 * Stores for each button the number of the frame that is to see its press and compares it with the
 * current frame, so a press expires without a reset.
 */
#include "platform/template/input/gamepad.h"

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace tmpl {

namespace {
bool IsKnown(GamepadButton button) {
    const int n = static_cast<int>(button);
    return n >= 0 && n < 4;
}
}  // namespace

Gamepad::Gamepad() { pressedFrame_.fill(-1); }

Gamepad& Gamepad::Class() { return engine::ClassState<Gamepad>::Get(); }

void Gamepad::Press(GamepadButton button) {
    if (!IsKnown(button)) {
        engine::Log::Error("Gamepad has no button " + std::to_string(static_cast<int>(button)));
        return;
    }
    // Pressed while the count is 10, a button stores 11; a second press before that frame stores
    // 11 again and adds nothing.
    Class().pressedFrame_[static_cast<size_t>(button)] = engine::Time::FrameCount() + 1;
}

bool Gamepad::WasPressedThisFrame(GamepadButton button) {
    if (!IsKnown(button)) return false;
    return Class().pressedFrame_[static_cast<size_t>(button)] == engine::Time::FrameCount();
}

}  // namespace tmpl
