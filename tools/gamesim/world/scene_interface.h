#pragma once
// The game's interface as its scene lays it out: the pages under the page controller's root,
// the HUD, the chest's pop-up panel and the transition overlay's curtain.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/pages/page.h"
#include "platform/template/pages/page_controller.h"
#include "ui/pages/ui_chest_panel.h"
#include "ui/pages/ui_inventory.h"
#include "ui/pages/ui_main_menu.h"
#include "ui/pages/ui_pause.h"
#include "ui/pages/ui_upgrades.h"
#include "ui/skin_unlock_store.h"
#include "ui/swap_overlay_panel.h"
#include "ui/ui_scale_animation.h"
#include "ui/ui_store.h"
#include "ui/upgrades/global_upgrades_database.h"
#include "ui/upgrades/upgrade_ui_panel.h"

namespace gamesim {

struct SceneInterface {
    // The HUD's buttons, by the page each opens, in the HUD's order.
    static constexpr const char* kHudPages[] = {"mainmenu", "pause", "upgrades", "store", "inventory", "skins"};

    engine::Ref<tmpl::PageController> controller;
    engine::Ref<UIMainMenu> mainMenu;
    engine::Ref<tmpl::Page> hud;
    std::map<std::string, engine::Ref<engine::Button>> hudButtons;
    engine::Ref<UIPause> pause;
    engine::Ref<UIUpgrades> upgrades;
    std::vector<engine::Ref<UpgradeUIPanel>> upgradeRows;
    std::vector<engine::Ref<engine::Button>> upgradeVideoButtons;  // one per row
    engine::Ref<UIStore> store;
    engine::Ref<UIInventory> inventory;
    engine::Ref<tmpl::Page> skins;
    engine::Ref<engine::Button> skinsCloseButton;
    std::vector<engine::Ref<SkinUnlockStore>> skinCards;
    engine::Ref<UIChestPanel> chestPanel;
    engine::Ref<engine::Button> chestCloseButton;
    // The chest panel pops in and out with it; shared with the close button's action.
    std::shared_ptr<UIScaleAnimation> chestPop;
    engine::Ref<SwapOverlayPanel> overlay;

    // Builds it all in the running app and hands the curtain to the overlay system.
    static SceneInterface Build(engine::Engine& engine, const std::vector<std::string>& skinIds,
                                GlobalUpgradesDatabase upgradesDatabase);

    // The chest panel, opened for `chest` and popped in.
    void OpenChestPanel(const engine::Ref<tmpl::Chest>& chest) const;
};

}  // namespace gamesim
