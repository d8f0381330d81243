/*
 * Taps on the buttons only request an ad, and the sale or the hiding of the page happens in the
 * ad's callback. By then the list may have changed, so amounts and prices are read in the
 * callback, not at the tap. Each sale credits the coins before it takes the resources, while there
 * is still something to price. Rows get their sell listener from a loop at creation or, when they
 * appear later, from the list's row-created event.
 */
#include "ui/pages/ui_inventory.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/currency/currency_store.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/vibration/vibration_module.h"

namespace {

using RowHandler = engine::Event<tmpl::InventoryRow&>::Handler;

void PlayButtonSound() { tmpl::SoundPlayer::PlaySound(tmpl::SoundPlayer::Library().buttonSound, 1.0f, 1.0f, 0.0f); }

// Ad callbacks come later, and the page or the row may have gone by then; each holds weak
// references and does nothing once they have (nothing was taken from the player yet).
template <class F>
auto OnPage(UIInventory* page, F step) {
    // The wrapper takes no arguments, so it serves both as a click listener and as an ad callback.
    return [self = engine::Ref<UIInventory>(page), step] {
        if (self) step(*self.Get());
    };
}

}  // namespace

void UIInventory::OnCreate() {
    auto wire = [this](const engine::Ref<engine::Button>& button, void (UIInventory::*clicked)()) {
        if (button) button->AddClickListener(OnPage(this, [clicked](UIInventory& page) { (page.*clicked)(); }));
    };
    wire(closeButton, &UIInventory::OnCloseButtonClicked);
    wire(sellAllButton, &UIInventory::OnSellAllButtonClicked);
    wire(sellAllForAdButton, &UIInventory::OnSellAllForAdButtonClicked);
    // Tested after the three buttons are wired, so a page without a list can still be closed.
    if (!list) {
        engine::Log::Error("UIInventory has no inventory list: nothing can be listed or sold.", this);
        return;
    }
    for (const auto& row : list->Rows()) {
        if (row) WireRow(*row.Get());
    }
    // The handler gets the bare `this`, without the weak test of the other callbacks, so OnDestroy
    // has to cut the connection.
    rowCreated = list->OnRowCreated().Connect(RowHandler::Bind<&UIInventory::WireRow>(this));
}

void UIInventory::OnDestroy() { rowCreated.Disconnect(); }

// Must run once per row: a second listener would make one tap request two ads and two sales.
void UIInventory::WireRow(tmpl::InventoryRow& row) {
    row.SellButton().AddClickListener(
        [page = engine::Ref<UIInventory>(this), rowRef = engine::Ref<tmpl::InventoryRow>(row)] {
            if (page && rowRef) page->OnRowSellButtonClicked(*rowRef.Get());
        });
}

void UIInventory::PlayShowAnimation() {
    if (list) list->Refresh();
    tmpl::Page::PlayShowAnimation();
}

// --- close ------------------------------------------------------------------------------------------

void UIInventory::OnCloseButtonClicked() {
    // Without an ad the callback may run inside this call, so the page can already be hidden when
    // the lines below run; they use nothing of the page.
    AdsUtility::ShowInterstitialAds("inventory_close", &UIInventory::OnCloseAdClosed);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    PlayButtonSound();
}

// The page is found by its type, so the pending ad holds no reference to it.
void UIInventory::OnCloseAdClosed() { tmpl::PageController::HidePage<UIInventory>(); }

// --- sell all ---------------------------------------------------------------------------------------

void UIInventory::OnSellAllButtonClicked() {
    AdsUtility::ShowInterstitialAds("inventory_sell_all",
                                    OnPage(this, [](UIInventory& page) { page.OnSellAllAdClosed(); }));
}

void UIInventory::OnSellAllAdClosed() {
    if (tutorialObject) tutorialObject->SetActive(false);
    // Tested here rather than at the tap, so a tap on an empty list still passes the ad and hides
    // the hint, but earns no coins.
    if (!list || !list->HasListedRows()) return;
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Medium);
    PlayButtonSound();
    tmpl::CurrencyStore::Add(tmpl::CurrencyType::Coins, list->TotalSaleValue());
    list->EmptyListedResources();
}

void UIInventory::OnSellAllForAdButtonClicked() {
    if (!list || !list->HasListedRows()) return;
    AdsUtility::ShowRewardedAds("intentory_sell_all",
                                OnPage(this, [](UIInventory& page) { page.OnSellAllForAdRewarded(); }));
}

void UIInventory::OnSellAllForAdRewarded() {
    if (!list) return;
    // Three times a large sale value would not fit an int; the coins stop at the largest amount.
    const int64_t reward = static_cast<int64_t>(list->TotalSaleValue()) * kAdSaleMultiplier;
    // The clamp comes before the narrowing cast. With a 32-bit int, a sale value of 800,000,000
    // triples to 2,400,000,000 and pays 2,147,483,647, while 50 simply pays 150.
    tmpl::CurrencyStore::Add(tmpl::CurrencyType::Coins,
                             static_cast<int>(std::min<int64_t>(reward, std::numeric_limits<int>::max())));
    list->EmptyListedResources();
}

// --- one row ----------------------------------------------------------------------------------------

void UIInventory::OnRowSellButtonClicked(tmpl::InventoryRow& row) {
    // OnPage guards only the page, and the row can vanish on its own during the ad, so both are
    // captured and tested.
    AdsUtility::ShowInterstitialAds(
        "inventory_sell_item", [page = engine::Ref<UIInventory>(this), rowRef = engine::Ref<tmpl::InventoryRow>(row)] {
            if (page && rowRef) page->OnRowSellAdClosed(*rowRef.Get());
        });
}

void UIInventory::OnRowSellAdClosed(tmpl::InventoryRow& row) {
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    PlayButtonSound();
    tmpl::CurrencyStore::Add(tmpl::CurrencyType::Coins, row.MoneyValue());
    tmpl::CurrencyStore::Subtract(row.ResourceType(), row.SelectedCount());
    // Checked after the subtraction. Selling 3 of 5 leaves 2, so the row stays with its selection
    // reset; selling all 5 leaves 0, so it is hidden and dropped from the list.
    if (row.Amount() >= 1) {
        row.ResetSelectedCount();
    } else {
        row.Hide();
        OnRowRemoved(row);
    }
}

void UIInventory::OnRowRemoved(tmpl::InventoryRow& row) {
    if (list) list->RemoveRow(row);
}
