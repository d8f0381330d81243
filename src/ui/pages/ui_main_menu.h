#pragma once
// The main menu page. Its play button goes through the "mainmenu_play" interstitial, then
// fades to the current world.

#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/pages/page.h"

class UIMainMenu : public tmpl::Page {
public:
    static constexpr float kFadeSeconds = 0.3f;

    // Set in the scene.
    engine::Ref<engine::Button> playButton;

    void OnPlayButtonClicked();

protected:
    void OnCreate() override;

private:
    // Only class-level steps follow the ad, so the action holds nothing that may go.
    static void OnPlayAdClosed();
};
