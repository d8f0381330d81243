#include "ui/ui_store.h"

#include <algorithm>
#include <string>

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/currency/floating_cloud.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/pages/safe_area.h"
#include "platform/template/tween/tween.h"
#include "platform/template/vibration/vibration_module.h"

void UIStore::OnCreate() {
    // Taken once: offers added to the content later are not animated.
    offersTransforms.clear();
    if (content) {
        for (engine::SceneObject* offer : content->GetSceneObject().GetChildren()) offersTransforms.emplace_back(offer);
    } else {
        engine::Log::Error("UIStore has no content set; it shows no offers", this);
    }

    if (closeButton) {
        // The button may outlive the page: the listener tests the page.
        closeButton->AddClickListener([self = engine::Ref<UIStore>(this)] {
            if (self) self->OnCloseButtonClicked();
        });
    } else {
        engine::Log::Error("UIStore has no close button set; it cannot be closed by the player", this);
    }
}

void UIStore::Initialise() {
    if (safeAreaTransform) tmpl::SafeArea::RegisterRectTransform(*safeAreaTransform);
    if (coinsUI) coinsUI->Initialise();
}

void UIStore::PlayShowAnimation() {
    StopAppearing();
    appearTweenCases.assign(offersTransforms.size(), nullptr);

    for (size_t i = 0; i < offersTransforms.size(); ++i) {
        const auto& offer = offersTransforms[i];
        // An offer destroyed since creation keeps its slot empty, so the indices still match.
        if (!offer) continue;
        offer->GetTransform().localScale = engine::Vector3(0.0f);
        appearTweenCases[i] = tmpl::Tween::Scale(*offer, 1.0f, kOfferPopSeconds, static_cast<float>(i) * kOfferStagger)
                                  ->SetEasing(tmpl::Ease::Type::CircOut);
    }

    if (closeButton) {
        closeButton->GetTransform().localScale = engine::Vector3(0.0f);
        // Not kept: a replay kills the offers' tweens only. An earlier pop of the button runs
        // on beside the new one, and both end at full size.
        tmpl::Tween::Scale(*closeButton, 1.0f, kOfferPopSeconds, kCloseButtonDelay)->SetEasing(tmpl::Ease::Type::BackOut);
    }

    if (content) content->anchoredPosition = engine::Vector2(0.0f, 0.0f);

    // A store without offers has nothing to wait for; the page controller still needs its report.
    const auto last = std::find_if(appearTweenCases.rbegin(), appearTweenCases.rend(),
                                   [](const tmpl::TweenHandle& tween) { return tween != nullptr; });
    if (last == appearTweenCases.rend()) {
        tmpl::PageController::OnPageOpened(*this);
        return;
    }
    // The page may go first; the last offer may go first too (destroyed with its object), and
    // the page controller still needs the report.
    const auto settle = [self = engine::Ref<UIStore>(this)] {
        if (self) tmpl::PageController::OnPageOpened(*self);
    };
    (*last)->OnComplete(settle)->OnTargetLost(settle);
}

void UIStore::PlayHideAnimation() { tmpl::PageController::OnPageClosed(*this); }

void UIStore::Hide() {
    StopAppearing();
    tmpl::PageController::HidePage<UIStore>();
}

void UIStore::StopAppearing() { tmpl::Tween::KillActive(appearTweenCases); }

void UIStore::OnCloseButtonClicked() {
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    AdsUtility::ShowInterstitialAds("shop_close", &UIStore::OnShopCloseAdClosed);
}

void UIStore::OnShopCloseAdClosed() {
    tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f, 0.0f);
    tmpl::PageController::HidePage<UIStore>();
}

void UIStore::SpawnCurrencyCloud(engine::RectTransform& spawnRectTransform, tmpl::CurrencyType currencyType,
                                 int amount, std::function<void()> completeCallback) {
    if (!coinsUI) {
        // Whoever waits for the icons to land still goes on.
        engine::Log::Error("UIStore has no coins panel set; the currency cloud is not shown", this);
        if (completeCallback) completeCallback();
        return;
    }
    tmpl::FloatingCloud::SpawnCurrency(std::string(tmpl::CurrencyTypeName(currencyType)), spawnRectTransform,
                                       coinsUI->GetRectTransform(), amount, "", std::move(completeCallback));
}
