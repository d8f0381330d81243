#include "ui/pages/ui_pause.h"

#include "ads/core/ads_utility.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/vibration/vibration_module.h"

void UIPause::OnCreate() {
    if (!closeButton) return;
    engine::Ref<UIPause> self(this);
    closeButton->AddClickListener([self] {
        if (self) self->OnCloseButtonClicked();
    });
}

void UIPause::OnCloseButtonClicked() {
    // The request comes first: without an ad the page is already hidden when the tap is felt.
    AdsUtility::ShowInterstitialAds("setting_close", &UIPause::OnCloseAdClosed);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f, 0.0f);
}

void UIPause::OnCloseAdClosed() { tmpl::PageController::HidePage<UIPause>(); }
