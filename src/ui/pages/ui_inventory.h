#pragma once
// The inventory page: lists the resources held, sells them for coins (all at once, one row
// at a time, or all at three times the price for a rewarded ad). Every sale but the one for
// a rewarded ad goes through an interstitial first; so does closing the page.

#include "platform/engine/connection.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/pages/page.h"
#include "platform/template/resources/inventory_list.h"
#include "platform/template/resources/inventory_row.h"

class UIInventory : public tmpl::Page {
public:
    // What the rewarded sale pays, as a multiple of the listed resources' sale value.
    static constexpr int kAdSaleMultiplier = 3;

    // Set in the scene.
    engine::Ref<tmpl::InventoryList> list;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> sellAllButton;
    engine::Ref<engine::Button> sellAllForAdButton;
    // The sell-all hint of the tutorial; hidden after the first sell-all.
    engine::Ref<engine::SceneObject> tutorialObject;

    // Lists what the player holds now, then opens.
    void PlayShowAnimation() override;

    void OnCloseButtonClicked();
    void OnSellAllButtonClicked();
    // Does nothing while the list is empty: there is nothing to earn the reward for.
    void OnSellAllForAdButtonClicked();
    void OnRowSellButtonClicked(tmpl::InventoryRow& row);
    // A row whose resource ran out has gone from the list.
    void OnRowRemoved(tmpl::InventoryRow& row);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static void OnCloseAdClosed();
    void OnSellAllAdClosed();
    void OnSellAllForAdRewarded();
    void OnRowSellAdClosed(tmpl::InventoryRow& row);
    void WireRow(tmpl::InventoryRow& row);
    engine::Connection rowCreated;  // to the list; ends with this page
};
