/*
 * A tap only requests the ad; the unlock and the hiding wait for the reward callback, so without a
 * reward the chest and the panel stay as they are.
 */
#include "ui/pages/ui_chest_panel.h"

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"

void UIChestPanel::OnCreate() {
    if (!adButton) return;
    engine::Ref<UIChestPanel> self(this);
    adButton->AddClickListener([self] {
        if (self) self->OnAdButtonClicked();
    });
}

void UIChestPanel::OnAdButtonClicked() {
    // Weak, because the panel may be gone when the reward arrives.
    engine::Ref<UIChestPanel> self(this);
    AdsUtility::ShowRewardedAds("chest_unlock", [self] {
        if (self) self->OnChestAdRewarded();
    });
}

void UIChestPanel::OnChestAdRewarded() {
    if (!chest) {
        engine::Log::Warning("UIChestPanel: the reward arrived but the panel has no chest to unlock.", this);
        return;
    }
    if (chest->IsUnlocked()) return;
    chest->Unlock();
    Hide();
}
