#include "gamesim/session/session_scene.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/core/ad_dummy_handler.h"
#include "ads/core/ads_utility.h"
#include "device/android_haptic_wrapper.h"
#include "gamesim/world/scene_game_controller.h"
#include "gamesim/world/scene_interface.h"
#include "gamesim/world/scene_upgrade.h"
#include "gameplay/player_skins_controller.h"
#include "gameplay/player_skins_database.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/template/ads/ads_manager.h"
#include "platform/template/ads/ads_settings.h"
#include "platform/template/animation/animator.h"
#include "platform/template/currency/currency_store.h"
#include "platform/template/overlay/overlay.h"
#include "startup/game_scene.h"

namespace gamesim {

namespace {

using tmpl::CurrencyType;

// The skins asset: the first is every new player's.
const std::vector<std::string> kSkinIds = {"skin_default", "skin_knight", "skin_pirate"};

std::shared_ptr<PlayerSkinsDatabase> SkinsDatabase() {
    auto database = std::make_shared<PlayerSkinsDatabase>();
    for (const std::string& id : kSkinIds) {
        database->skins.push_back({[id](engine::SceneObject& root) {
                                       root.AddComponent<tmpl::Animator>();
                                       root.GetEngine().CreateObject("Model " + id, &root);
                                   },
                                   id});
    }
    database->defaultAnimator = std::make_shared<const tmpl::AnimatorController>(tmpl::AnimatorController{"Character"});
    return database;
}

// What a player holds when the app starts (balances are not saved): enough coins for the
// first upgrade's next stage, and something of each gathered resource to sell.
void FillStartingPurse() {
    struct Holding {
        CurrencyType type;
        int amount;
        int sellPrice;
    };
    const Holding purse[] = {
        {CurrencyType::Coins, 150, 0}, {CurrencyType::Wood, 20, 2}, {CurrencyType::Stone, 12, 3},
        {CurrencyType::Fish, 6, 5},    {CurrencyType::Iron, 0, 8},
    };
    for (const Holding& h : purse) {
        tmpl::CurrencyStore::GetCurrency(h.type).SetSellPrice(h.sellPrice);
        tmpl::CurrencyStore::Set(h.type, h.amount);
    }
}

class GameSessionScene final : public SessionScene {
public:
    GameScene startup;
    SceneInterface ui;
    engine::Ref<SceneGameController> controller;

    bool Perform(const sim::ScenarioAction& action) override {
        switch (action.kind) {
            case sim::ScenarioAction::Kind::Tap: return Tap(action.target);
            case sim::ScenarioAction::Kind::MovePlayer: return MovePlayer(action.position);
            case sim::ScenarioAction::Kind::RemoveAds: AdsUtility::SetRemovedAds(action.removeAds); return true;
            default: return false;  // the host carries out the rest
        }
    }

    std::vector<std::string> TapTargets() const override {
        std::vector<std::string> names;
        names.reserve(taps.size());
        for (const auto& tap : taps) names.push_back(tap.name);
        return names;
    }

    const LoadingView* Cover() const override { return startup.loadingView.Get(); }

    bool Covered() const override {
        const LoadingView* cover = Cover();
        return (cover && cover->IsShowing()) || tmpl::Overlay::IsCovering();
    }

    bool Shows(const std::string& target) const override {
        for (const auto& tap : taps) {
            if (tap.name == target) return tap.check().empty();
        }
        return false;
    }

    // Every tap the scene knows, in a stable order: the game's own button names first.
    void ListTaps() {
        AddButton("mainmenu_play", [this] { return Reach(ui.mainMenu ? ui.mainMenu->playButton : nullptr); });
        for (const char* page : SceneInterface::kHudPages) {
            AddButton(std::string("open:") + page, [this, page] { return Reach(ui.hudButtons[page]); });
        }
        Add("open:chest", [this] { return OpenChest(false); }, [this] { return OpenChest(true); });

        Add("inventory_sell_item", [this] { return SellRow(nullptr, false); }, [this] { return SellRow(nullptr, true); });
        for (CurrencyType type : tmpl::kAllCurrencyTypes) {
            if (type == CurrencyType::Coins) continue;
            Add("inventory_sell_item:" + std::string(tmpl::CurrencyTypeName(type)), [this, type] { return SellRow(&type, false); },
                [this, type] { return SellRow(&type, true); });
        }
        AddButton("inventory_sell_all", [this] { return Reach(ui.inventory ? ui.inventory->sellAllButton : nullptr); });
        // The rewarded sale, under its placement's own spelling.
        AddButton("intentory_sell_all", [this] { return Reach(ui.inventory ? ui.inventory->sellAllForAdButton : nullptr); });
        AddButton("inventory_close", [this] { return Reach(ui.inventory ? ui.inventory->closeButton : nullptr); });

        AddButton("chest_unlock", [this] { return Reach(ui.chestPanel ? ui.chestPanel->adButton : nullptr); });

        for (size_t i = 0; i < ui.upgradeRows.size(); ++i) {
            AddButton("upgrade_item:" + std::to_string(i), [this, i] {
                return Reach(ui.upgradeRows[i] ? ui.upgradeRows[i]->upgradeButton : nullptr);
            });
            AddButton("upgrade_video:" + std::to_string(i), [this, i] { return Reach(ui.upgradeVideoButtons[i]); });
        }
        AddButton("upgrade_close", [this] { return Reach(ui.upgrades ? ui.upgrades->closeButton : nullptr); });

        AddButton("shop_close", [this] { return Reach(ui.store ? ui.store->closeButton : nullptr); });

        for (size_t i = 0; i < ui.skinCards.size(); ++i) {
            const std::string id = ui.skinCards[i] ? ui.skinCards[i]->skinID : std::string();
            AddButton("unlock_skin:" + id, [this, i] { return OnCard(i, &SkinUnlockStore::unlockButton); });
            AddButton("select_skin:" + id, [this, i] { return OnCard(i, &SkinUnlockStore::selectButton); });
            // Whichever the card offers: unlock a locked skin, put on an unlocked one.
            AddButton("wear_skin:" + id, [this, i] {
                const Target unlock = OnCard(i, &SkinUnlockStore::unlockButton);
                return unlock.why.empty() && CanPress(unlock.button).empty() ? unlock : OnCard(i, &SkinUnlockStore::selectButton);
            });
        }

        AddButton("setting_close", [this] { return Reach(ui.pause ? ui.pause->closeButton : nullptr); });

        // The template ad module's placeholder video and interstitial (the upgrade rows' videos).
        AddButton("dummy_video_reward", [] { return OnDummyPanel(&tmpl::AdDummyController::getRewardButton); });
        AddButton("dummy_video_close", [] { return OnDummyPanel(&tmpl::AdDummyController::closeRewardedVideoButton); });
        AddButton("dummy_interstitial_close", [] { return OnDummyPanel(&tmpl::AdDummyController::closeInterstitialButton); });

        // Closing a page by its own close button, whatever it goes through.
        Alias("close:pause", "setting_close");
        Alias("close:upgrades", "upgrade_close");
        Alias("close:store", "shop_close");
        Alias("close:inventory", "inventory_close");
        AddButton("close:skins", [this] { return Reach(ui.skinsCloseButton); });
        AddButton("close:chest", [this] { return Reach(ui.chestCloseButton); });
    }

private:
    // Empty when the tap was carried out; otherwise why it was not.
    using Outcome = std::string;
    struct TapEntry {
        std::string name;
        std::function<Outcome()> press;
        std::function<Outcome()> check;  // why `press` would do nothing now, without pressing
    };
    // The button a tap presses, or why there is none to press.
    struct Target {
        Outcome why;
        engine::Ref<engine::Button> button;
    };
    static Target Reach(const engine::Ref<engine::Button>& button) { return {{}, button}; }

    void Add(std::string name, std::function<Outcome()> press, std::function<Outcome()> check) {
        taps.push_back({std::move(name), std::move(press), std::move(check)});
    }
    void AddButton(std::string name, std::function<Target()> target) {
        Add(std::move(name), [target] {
                const Target t = target();
                return t.why.empty() ? Press(t.button) : t.why;
            },
            [target] {
                const Target t = target();
                return t.why.empty() ? CanPress(t.button) : t.why;
            });
    }
    void Alias(std::string name, const std::string& of) {
        for (const auto& tap : taps) {
            if (tap.name == of) {
                Add(std::move(name), tap.press, tap.check);
                return;
            }
        }
    }

    // Why a tap did nothing; the host adds its own warning.
    static bool Refuse(const std::string& reason) {
        engine::Log::Info("SessionScene: " + reason);
        return false;
    }

    bool Tap(const std::string& target) {
        for (const auto& tap : taps) {
            if (tap.name != target) continue;
            const Outcome why = tap.press();
            if (!why.empty()) return Refuse("tap '" + target + "': " + why);
            return true;
        }
        return Refuse("tap '" + target + "': the game has no such button");
    }

    // A press as the player makes it: only a button on screen and interactable takes it.
    static Outcome Press(const engine::Ref<engine::Button>& button) {
        if (!button) return "the scene has no such button";
        return button->Click() ? Outcome() : Outcome("its button is not on screen");
    }
    // What Press would say, without pressing.
    static Outcome CanPress(const engine::Ref<engine::Button>& button) {
        if (!button) return "the scene has no such button";
        return button->interactable && button->IsActiveAndEnabled() ? Outcome() : Outcome("its button is not on screen");
    }

    Target OnCard(size_t index, engine::Ref<engine::Button> SkinUnlockStore::*button) const {
        const auto& card = ui.skinCards[index];
        if (!card) return {"the card has gone", {}};
        if (!card->GetSceneObject().ActiveInHierarchy()) return {"the skins page is not open", {}};
        // A card wires its buttons at its start, the frame after its page opened.
        if (!card->SkinData()) return {"the card has not started yet", {}};
        return Reach((*card).*button);
    }

    static Target OnDummyPanel(engine::Ref<engine::Button> tmpl::AdDummyController::*button) {
        auto* handler = dynamic_cast<AdDummyHandler*>(tmpl::AdsManager::GetHandler(tmpl::AdProvider::Dummy));
        if (!handler || !handler->DummyController()) return {"the template ad module has no dummy panel", {}};
        return Reach((*handler->DummyController()).*button);
    }

    // The player taps the chest in the world; a locked one opens its panel.
    Outcome OpenChest(bool onlyCheck) {
        const SceneWorld* world = controller ? controller->World() : nullptr;
        if (!world || !ui.hud || !ui.hud->IsDisplayed()) return "the chest is in the world, which is not on screen";
        if (!world->chest) return "the world has no chest";
        if (world->chest->IsUnlocked()) return "the chest is already open";
        if (!onlyCheck) ui.OpenChestPanel(world->chest);
        return {};
    }

    // The first listed row (or the row of `type`), its slider moved to everything it holds.
    Outcome SellRow(const CurrencyType* type, bool onlyCheck) {
        if (!ui.inventory || !ui.inventory->list) return "the scene has no inventory list";
        if (!ui.inventory->GetSceneObject().ActiveInHierarchy()) return "the inventory is not open";
        for (tmpl::InventoryRow* row : ui.inventory->list->ListedRows()) {
            if (type && row->ResourceType() != *type) continue;
            const engine::Ref<engine::Button> sell(row->SellButton());
            if (onlyCheck) return CanPress(sell);
            row->SetSelectedCount(row->Amount());
            return Press(sell);
        }
        return "no such row is listed";
    }

    // The player is put there; the trigger volumes hear whether it came in or went out.
    bool MovePlayer(engine::Vector3 to) {
        const engine::Ref<tmpl::PlayerBehavior> player = controller ? controller->Player() : nullptr;
        if (!player) return Refuse("there is no player to move");
        const engine::Vector3 from = player->GetPosition();
        player->SetPosition(to);
        const SceneWorld* world = controller->World();
        if (!world) return true;
        for (const auto& trigger : world->triggers) {
            const bool was = trigger.Contains(from);
            const bool is = trigger.Contains(to);
            if (!was && is) trigger.volume->Enter(player->GetSceneObject());
            if (was && !is) trigger.volume->Exit(player->GetSceneObject());
        }
        return true;
    }

    std::vector<TapEntry> taps;
};

}  // namespace

std::unique_ptr<SessionScene> SessionScene::Build(sim::SessionHost& host) {
    engine::Engine& engine = host.Engine();
    auto scene = std::make_unique<GameSessionScene>();

    // The scene's first objects: the loading cover and the game flow, whose start-up runs now.
    scene->startup = GameScene::Build(engine);

    // The platform modules the game's components use: the phone's vibrator, and the template
    // ad module with its dummy provider for the upgrade rows' videos.
    AndroidHapticWrapper::Install();
    AdDummyHandler::Register();
    tmpl::AdsManager::Initialise(tmpl::AdsSettings::GameAsset());
    FillStartingPurse();

    scene->ui = SceneInterface::Build(engine, kSkinIds, GameUpgrades());

    engine::SceneObject& skinsObject = engine.CreateObject("PlayerSkinsController");
    auto& skins = skinsObject.AddComponent<PlayerSkinsController>();
    skins.database = SkinsDatabase();

    // Its fields are set before it wakes; its creation step initialises the game.
    engine::SceneObject& controllerObject = engine.CreateObject("GameController");
    controllerObject.SetActive(false);
    auto& controller = controllerObject.AddComponent<SceneGameController>();
    controller.pageController = scene->ui.controller;
    controller.skinsController = engine::Ref<PlayerSkinsController>(skins);
    controller.hud = scene->ui.hud;
    controllerObject.SetActive(true);
    scene->controller = engine::Ref<SceneGameController>(controller);

    scene->ListTaps();
    return scene;
}

}  // namespace gamesim
