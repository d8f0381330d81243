/*
 * The tap vibrates and requests the ad, whose callback plays the click sound and starts the fade.
 * Hiding the menu and loading the world wait for the overlay's callback, so that the swap happens
 * behind the cover.
 */
#include "ui/pages/ui_main_menu.h"

#include "ads/core/ads_utility.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/levels/level_loader.h"
#include "platform/template/overlay/overlay.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/vibration/vibration_module.h"

void UIMainMenu::OnCreate() {
    if (!playButton) return;
    engine::Ref<UIMainMenu> self(this);
    playButton->AddClickListener([self] {
        if (self) self->OnPlayButtonClicked();
    });
}

void UIMainMenu::OnPlayButtonClicked() {
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    AdsUtility::ShowInterstitialAds("mainmenu_play", &UIMainMenu::OnPlayAdClosed);
}

void UIMainMenu::OnPlayAdClosed() {
    tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f, 0.0f);
    // The fade time is spent twice, 0.3 s to cover and 0.3 s to uncover, with the load call
    // between them.
    tmpl::Overlay::Show(
        kFadeSeconds,
        [] {
            tmpl::PageController::HidePage<UIMainMenu>();
            tmpl::LevelLoader::LoadCurrentWorld();
            tmpl::Overlay::Hide(kFadeSeconds, nullptr);
        },
        /*showLoading=*/false);
}
