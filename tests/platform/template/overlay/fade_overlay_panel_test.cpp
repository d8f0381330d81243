/*
 * Runs the real fade panel behind the static overlay and measures its alpha frame by frame.
 * Requests go in through Overlay, the panel advances them as frames pass, and the completion
 * callbacks raise the two counters. The cases cover a paused game, a hide that interrupts a show,
 * and fades that have no time or no active object to run on.
 */
#include <gtest/gtest.h>

#include "platform/template/overlay/fade_overlay_panel.h"
#include "platform/template/overlay/overlay.h"
#include "support/engine_fixture.h"

using tmpl::FadeOverlayPanel;
using tmpl::Overlay;

class FadeOverlayPanelTest : public EngineTest {
protected:
    FadeOverlayPanelTest() {
        auto& object = E().CreateObject("Overlay");
        panel = &object.AddComponent<FadeOverlayPanel>();
        loading = &E().CreateObject("Loading", &object);
        panel->loadingObject = engine::Ref<engine::SceneObject>(loading);
        // The loading object is wired up first, because Init also switches the loading state off
        // through the panel.
        Overlay::Init(*panel);
    }

    FadeOverlayPanel* panel = nullptr;
    engine::SceneObject* loading = nullptr;
    int shown = 0;
    int hidden = 0;
};

TEST_F(FadeOverlayPanelTest, FadesInAndOutOverRealSecondsWhileTheGameIsPaused) {
    EXPECT_FALSE(panel->IsDrawn());
    EXPECT_FALSE(loading->ActiveSelf());
    // Scaled time now stands still, so only a fade driven by real time can advance.
    E().GetClock().SetTimeScale(0.0f);

    Overlay::Show(0.3f, [&] { ++shown; }, true);
    EXPECT_TRUE(panel->IsDrawn());
    EXPECT_TRUE(loading->ActiveSelf());
    // 9 of 18 frames is half the fade, hence an alpha of 0.5.
    Frames(9);
    EXPECT_NEAR(panel->Alpha(), 0.5f, 1e-4f);
    Frames(8);
    EXPECT_EQ(shown, 0);
    Frames(1);
    EXPECT_EQ(shown, 1) << "0.3 s are 18 frames at 60 per second";
    EXPECT_FLOAT_EQ(panel->Alpha(), 1.0f);

    Overlay::Hide(0.3f, [&] { ++hidden; });
    Frames(17);
    EXPECT_TRUE(panel->IsDrawn());
    Frames(1);
    EXPECT_EQ(hidden, 1);
    EXPECT_FLOAT_EQ(panel->Alpha(), 0.0f);
    EXPECT_FALSE(panel->IsDrawn());
    EXPECT_FALSE(loading->ActiveSelf());
    // Waiting well past the end shows that neither callback is repeated.
    Frames(30);
    EXPECT_EQ(shown + hidden, 2);
}

TEST_F(FadeOverlayPanelTest, AHideDuringAShowCarriesOnFromTheAlphaReached) {
    Overlay::Show(0.3f, [&] { ++shown; });
    Frames(9);
    Overlay::Hide(0.3f, [&] { ++hidden; });
    Frames(9);
    // The hide starts from 0.5 and spends its full 18 frames reaching 0, so halfway it is at 0.25.
    // Had it started from 1, this would be 0.5.
    EXPECT_NEAR(panel->Alpha(), 0.25f, 1e-4f);
    Frames(9);
    EXPECT_EQ(hidden, 1);
    // The show was overtaken, so its callback is dropped and not merely delayed.
    EXPECT_EQ(shown, 0);
}

TEST_F(FadeOverlayPanelTest, FadesThatCannotRunOverTimeEndAtOnce) {
    Overlay::Show(0.0f, [&] { ++shown; });
    EXPECT_EQ(shown, 1) << "a zero-length fade completes within the call";
    EXPECT_FLOAT_EQ(panel->Alpha(), 1.0f);

    Overlay::Hide(0.3f, [&] { ++hidden; });
    Frames(3);
    // Only 3 of the 18 frames have run; the rest is skipped, with the alpha set to its final value
    // and the callback run inside this call.
    panel->GetSceneObject().SetActive(false);
    EXPECT_EQ(hidden, 1) << "deactivated mid-fade: the fade ends instead of hanging";
    EXPECT_FLOAT_EQ(panel->Alpha(), 0.0f);

    Overlay::Show(0.3f, [&] { ++shown; });
    EXPECT_EQ(shown, 2) << "on an inactive object nothing could run the fade";
    EXPECT_TRUE(logs->Records().empty());
}
