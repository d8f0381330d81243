#pragma once
// The gamepad's buttons as the game polls them: was a button pressed this frame?
//
// Presses come from the host between frames, the way a device delivers its input before the
// frame that reads it: a Press() is seen by every query during the next Tick, and by none
// after it.

#include <array>
#include <cstdint>

namespace tmpl {

enum class GamepadButton : int { A = 0, B = 1, X = 2, Y = 3 };

class Gamepad {
public:
    static void Press(GamepadButton button);
    static bool WasPressedThisFrame(GamepadButton button);

    // Public for ClassState; use the static operations.
    Gamepad();

private:
    static Gamepad& Class();

    std::array<int64_t, 4> pressedFrame_;  // the frame that sees the press, by button number
};

}  // namespace tmpl
