/*
 * Checks that a mode change is announced only when the mode differs, and that a gamepad press is
 * visible for exactly one frame. The press is sampled by a component during its own update,
 * because game code sees input from there and not from between frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/template/input/gamepad.h"
#include "platform/template/input/input_control.h"
#include "support/engine_fixture.h"

using tmpl::Gamepad;
using tmpl::GamepadButton;
using tmpl::InputControl;
using tmpl::InputMode;

namespace {
// Notes, each frame, whether button A was pressed in it.
class APoller : public engine::Component {
public:
    std::vector<bool> seen;

protected:
    void OnUpdate() override { seen.push_back(Gamepad::WasPressedThisFrame(GamepadButton::A)); }
};
}  // namespace

class InputTest : public EngineTest {};

TEST_F(InputTest, TheModeStartsAtTheJoystickAndAnnouncesOnlyRealChanges) {
    EXPECT_EQ(InputControl::Mode(), InputMode::UIJoystick);
    std::vector<InputMode> changes;
    InputControl::OnModeChanged().Subscribe(
        engine::Event<InputMode>::Handler::FromCallable(&changes, [&](InputMode mode) { changes.push_back(mode); }));
    InputControl::SetMode(InputMode::Gamepad);
    InputControl::SetMode(InputMode::Gamepad);
    InputControl::SetMode(InputMode::Keyboard);
    // The repeated Gamepad call adds no entry; otherwise the list would hold three.
    EXPECT_EQ(changes, (std::vector<InputMode>{InputMode::Gamepad, InputMode::Keyboard}));
    // Pins the number behind the enumerator, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(InputMode::Gamepad), 2);
}

TEST_F(InputTest, APressIsSeenThroughoutTheNextFrameOnly) {
    auto& poller = E().CreateObject("Poller").AddComponent<APoller>();
    Frames(1);  // the poller starts
    Gamepad::Press(GamepadButton::A);
    Gamepad::Press(GamepadButton::B);
    EXPECT_FALSE(Gamepad::WasPressedThisFrame(GamepadButton::A)) << "not in the frame already over";
    Frames(2);
    // The samples are the frame before the press, the frame after it, and the one following, in
    // which the press has expired.
    EXPECT_EQ(poller.seen, (std::vector<bool>{false, true, false}));

    // The cast makes a value that names no button; the press is logged once and goes no further in
    // this test.
    Gamepad::Press(static_cast<GamepadButton>(7));
    EXPECT_EQ(logs->Count("Gamepad has no button 7"), 1u);
}
