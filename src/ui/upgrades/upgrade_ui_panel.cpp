#include "ui/upgrades/upgrade_ui_panel.h"

#include <fmt/format.h>

#include <utility>

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"
#include "platform/template/ads/ads_manager.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/currency/amount_formatter.h"
#include "platform/template/currency/currency_store.h"
#include "platform/template/input/gamepad.h"
#include "platform/template/input/input_control.h"

namespace {
using CurrencyHandler = tmpl::Currency::AmountChanged::Handler;
using InputHandler = engine::Event<tmpl::InputMode>::Handler;

constexpr float kDimmedPriceAlpha = 0.6f;

// A part left unset in the scene is skipped, so a row without one still redraws the rest.
void SetShown(engine::SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

// Reuses a group already on the object, so initialising a row again does not add a second one.
engine::CanvasGroup& GroupOf(engine::SceneObject& object) {
    if (auto* group = object.GetComponent<engine::CanvasGroup>()) return *group;
    return object.AddComponent<engine::CanvasGroup>();
}
}  // namespace

void UpgradeUIPanel::OnCreate() {
    if (upgradeButton) {
        upgradeButton->AddClickListener([self = engine::Ref<UpgradeUIPanel>(this)] {
            if (self) self->OnPurchaseButtonClicked();
        });
    }
    if (outline) outline->SetEnabled(false);
    ownRect = engine::Ref<engine::RectTransform>(GetSceneObject().GetComponent<engine::RectTransform>());
}

void UpgradeUIPanel::OnDestroy() {
    // Both notices outlive the row. The connections end with the row anyway (created or not);
    // a destroyed row stops listening at once.
    ListenTo(nullptr);
    StopListeningToInput();
}

void UpgradeUIPanel::Initialise(std::shared_ptr<IUpgrade> shown) {
    if (!shown) {
        engine::Log::Error("UpgradeUIPanel: cannot show an empty upgrade", this);
        return;
    }
    upgrade = std::move(shown);
    // Rows fade and dim through canvas groups; a row authored without them gets them.
    canvasGroup = engine::Ref<engine::CanvasGroup>(GroupOf(GetSceneObject()));
    if (priceText) priceCanvasGroup = engine::Ref<engine::CanvasGroup>(GroupOf(priceText->GetSceneObject()));

    // On a first call currency is still null, so Redraw leaves the subscription alone and the
    // ListenTo below makes it.
    Redraw();

    if (nameText) nameText->text = upgrade->Title();
    if (iconImage) iconImage->sprite = upgrade->Icon();
    // The currency of the price the row shows, the next stage's: the current stage's may be
    // another one, and then a change of the balance the button depends on would leave the
    // button and the price stale.
    ListenTo(&tmpl::CurrencyStore::GetCurrency(ShownPrice().currency));
}

tmpl::Resource UpgradeUIPanel::ShownPrice() const {
    const int index = upgrade->UpgradeIndex();
    // With stages 0 to 3, index 2 gives the price of stage 3. At index 3 it stays on stage 3,
    // because there is no stage 4 to ask for.
    return upgrade->GetUpgradeCost(upgrade->IsMaxedOut() ? index : index + 1);
}

void UpgradeUIPanel::ListenTo(tmpl::Currency* next) {
    // Disconnecting first keeps at most one connection, even when next is the currency already
    // followed.
    currencyChanged.Disconnect();
    currency = next;
    if (currency) {
        currencyChanged = currency->OnAmountChanged().Connect(CurrencyHandler::Bind<&UpgradeUIPanel::OnCurrencyAmountChanged>(this));
    }
}

void UpgradeUIPanel::OnCurrencyAmountChanged(tmpl::Currency& /*changed*/, int /*difference*/) { Redraw(); }

void UpgradeUIPanel::Redraw() {
    if (!upgrade) {
        engine::Log::Warning("UpgradeUIPanel: nothing to redraw before Initialise", this);
        return;
    }
    const int index = upgrade->UpgradeIndex();
    engine::SceneObject* payButton = buttonImage ? &buttonImage->GetSceneObject() : nullptr;

    if (upgrade->IsMaxedOut()) {
        SetShown(payButton, false);
        SetShown(adsButtonObject.Get(), false);
        SetShown(maxObject.Get(), true);
        if (descriptionText) descriptionText->text.clear();
        if (canvasGroup) canvasGroup->alpha = 1.0f;
    } else {
        SetShown(payButton, true);
        SetShown(adsButtonObject.Get(), true);
        SetShown(maxObject.Get(), false);

        const tmpl::Resource price = upgrade->GetUpgradeCost(index + 1);
        const bool affordable = tmpl::CurrencyStore::HasAmount(price.currency, price.amount);
        if (buttonImage) buttonImage->sprite = affordable ? buttonActiveSprite : buttonDisableSprite;
        // A short balance dims only the price; the row as a whole stays at full alpha.
        if (priceCanvasGroup) priceCanvasGroup->alpha = affordable ? 1.0f : kDimmedPriceAlpha;
        if (canvasGroup) canvasGroup->alpha = 1.0f;

        if (priceText) {
            priceText->text = fmt::format(fmt::runtime(PRICE), tmpl::AmountFormatter::Compact(price.amount),
                                          tmpl::CurrencyTypeName(price.currency));
        }
        if (descriptionText) {
            SetShown(&descriptionText->GetSceneObject(), true);
            // The text describes the current stage while the price above is for the next one: at
            // index 1, description 1 stands beside the price of stage 2.
            descriptionText->text = upgrade->GetUpgradeDescription(index);
        }
    }
    // Stages count from 0 and levels from 1, so index 0 reads "LVL 1".
    if (levelText) levelText->text = fmt::format(fmt::runtime(LEVEL), index + 1);

    // After an upgrade the next price may be in another currency: follow the one shown, so
    // the button's state tracks the balance it depends on. Only while following at all:
    // a hidden page's rows (after Disable) stay unsubscribed.
    if (currency && currency->Type() != ShownPrice().currency) {
        ListenTo(&tmpl::CurrencyStore::GetCurrency(ShownPrice().currency));
    }
}

void UpgradeUIPanel::OnPurchaseButtonClicked() {
    if (!upgrade || upgrade->IsMaxedOut() || purchasePending) return;
    const tmpl::Resource price = upgrade->GetUpgradeCost(upgrade->UpgradeIndex() + 1);
    if (!tmpl::CurrencyStore::HasAmount(price.currency, price.amount)) return;

    // A second click before the interstitial closes would buy the next stage at this price.
    purchasePending = true;
    // The row may be gone when the ad closes (a scene load meanwhile): the purchase still
    // completes, only the redraw needs the row.
    AdsUtility::ShowInterstitialAds(PLACEMENT, [self = engine::Ref<UpgradeUIPanel>(this), bought = upgrade, price] {
        tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f);
        tmpl::CurrencyStore::Subtract(price.currency, price.amount);
        // The callback holds the upgrade that was clicked, so price and upgrade still match if the
        // row was initialised with another one while the ad ran.
        bought->UpgradeStage();
        if (!self) return;
        self->purchasePending = false;
        // A redraw set off by the charge alone would still draw the old stage, so the row is drawn
        // again once the stage has moved.
        self->Redraw();
    });
}

void UpgradeUIPanel::OnPurchaseAdButtonClicked() {
    if (!upgrade || upgrade->IsMaxedOut()) return;
    tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f);
    tmpl::AdsManager::ShowRewardedVideo(
        [watched = upgrade](bool reward) {
            // Without the reward nothing changes. The callback holds the upgrade and not the row,
            // so the reward counts even if the row is gone by then.
            if (reward) watched->UpgradeStage();
        },
        true);
}

void UpgradeUIPanel::OnSelect() {
    isSelected = true;
    // The event tells only of later switches, so the mode already in force is read here.
    if (outline && tmpl::InputControl::Mode() == tmpl::InputMode::Gamepad) outline->SetEnabled(true);
    // Selecting twice must not leave two subscriptions behind one deselect.
    inputModeChanged = tmpl::InputControl::OnModeChanged().Connect(InputHandler::Bind<&UpgradeUIPanel::OnControlChanged>(this));
}

void UpgradeUIPanel::OnDeselect() {
    isSelected = false;
    if (outline) outline->SetEnabled(false);
    StopListeningToInput();
}

void UpgradeUIPanel::StopListeningToInput() { inputModeChanged.Disconnect(); }

void UpgradeUIPanel::OnControlChanged(tmpl::InputMode type) {
    if (outline) outline->SetEnabled(type == tmpl::InputMode::Gamepad && isSelected);
}

void UpgradeUIPanel::OnUpdate() {
    if (!isSelected || tmpl::InputControl::Mode() != tmpl::InputMode::Gamepad) return;
    // Clicking the button itself sends the pad press through the same checks as a pointer click.
    if (tmpl::Gamepad::WasPressedThisFrame(tmpl::GamepadButton::A) && upgradeButton) upgradeButton->Click();
}

void UpgradeUIPanel::Disable() {
    // This clears currency as well as the connection, which is what stops a later Redraw from
    // subscribing again.
    ListenTo(nullptr);
    OnDeselect();
}
