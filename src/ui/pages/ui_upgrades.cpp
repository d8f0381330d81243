/*
 * The tap vibrates at once, while the click sound and the hiding of the page wait for the ad
 * request's callback.
 */
#include "ui/pages/ui_upgrades.h"

#include "ads/core/ads_utility.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/vibration/vibration_module.h"

void UIUpgrades::OnCreate() {
    if (!closeButton) return;
    engine::Ref<UIUpgrades> self(this);
    closeButton->AddClickListener([self] {
        if (self) self->OnCloseButtonClicked();
    });
}

void UIUpgrades::OnCloseButtonClicked() {
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    AdsUtility::ShowInterstitialAds("upgrade_close", &UIUpgrades::OnCloseAdClosed);
}

// Static, with the page found by its type, so the callback needs no page captured during the ad.
void UIUpgrades::OnCloseAdClosed() {
    tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f, 0.0f);
    tmpl::PageController::HidePage<UIUpgrades>();
}
