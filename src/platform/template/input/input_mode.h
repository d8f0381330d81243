#pragma once
// How the player is controlling the game right now.

namespace tmpl {

// The numbers are stored and compared by data; never reorder.
enum class InputMode : int {
    Keyboard = 0,
    UIJoystick = 1,  // the on-screen joystick of a touch screen
    Gamepad = 2,
};

}  // namespace tmpl
