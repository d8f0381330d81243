#pragma once
// The shop page: its offers pop in one after another and then the close button; closing
// goes through the "shop_close" interstitial. It also flies currency icons to its coins
// panel for the offers that grant coins.

#include <functional>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/currency/currency_type.h"
#include "platform/template/currency/simple_currency_panel.h"
#include "platform/template/pages/page.h"
#include "platform/template/store/vertical_layout_group.h"
#include "platform/template/tween/tween_case.h"

class UIStore : public tmpl::Page {
public:
    static constexpr float kOfferPopSeconds = 0.3f;
    static constexpr float kOfferStagger = 0.05f;
    static constexpr float kCloseButtonDelay = 0.2f;

    // Set in the scene, before the page is created.
    engine::Ref<tmpl::VerticalLayoutGroup> layout;
    engine::Ref<engine::RectTransform> safeAreaTransform;
    engine::Ref<engine::RectTransform> content;  // its direct children are the offers
    engine::Ref<engine::Button> closeButton;
    engine::Ref<tmpl::SimpleCurrencyPanel> coinsUI;

    void Initialise() override;
    // Pops the offers in (offer i after i x 0.05 s) and the close button after 0.2 s, and
    // reports opened when the last offer has landed; at once when there are no offers.
    void PlayShowAnimation() override;
    // No hide animation: reports closed at once.
    void PlayHideAnimation() override;

    // Stops the pop-in and asks the page controller to hide the store.
    void Hide();
    // Flies `amount` icons of the currency from `spawnRectTransform` to the coins panel;
    // `completeCallback` (may be empty) runs when they land.
    void SpawnCurrencyCloud(engine::RectTransform& spawnRectTransform, tmpl::CurrencyType currencyType, int amount,
                            std::function<void()> completeCallback);

    // The offers as taken at creation, in child order, and the tweens of the latest show.
    const std::vector<engine::Ref<engine::SceneObject>>& OffersTransforms() const { return offersTransforms; }
    const std::vector<tmpl::TweenHandle>& AppearTweenCases() const { return appearTweenCases; }

protected:
    void OnCreate() override;

private:
    void OnCloseButtonClicked();
    // The interstitial's closed action. A class-level function rather than a closure made per
    // click: one action, reused by every close.
    static void OnShopCloseAdClosed();
    void StopAppearing();

    std::vector<tmpl::TweenHandle> appearTweenCases;
    std::vector<engine::Ref<engine::SceneObject>> offersTransforms;
};
