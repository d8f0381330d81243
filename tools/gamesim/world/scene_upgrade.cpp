/*
 * Holds the stage logic behind each upgrade and builds the table of upgrades the game starts with.
 * An upgrade keeps one index into its stage list: UpgradeStage moves it forward by one and tells
 * the subscribers, while cost and description are looked up for whichever stage the caller names,
 * so the next stage can be asked about before stepping to it. No balance changes here; stepping
 * does not charge the price.
 */
#include "gamesim/world/scene_upgrade.h"

#include <utility>

namespace gamesim {

using tmpl::CurrencyType;

namespace {
engine::SpriteRef Sprite(std::string name) { return std::make_shared<const engine::Sprite>(engine::Sprite{std::move(name)}); }
}  // namespace

SceneUpgradeStage::SceneUpgradeStage(int price, tmpl::CurrencyType currency, std::string description)
    : GlobalUpgradeStage(price, currency, Sprite("UpgradePreview")), description(std::move(description)) {}

SceneUpgrade::SceneUpgrade(std::string title, std::string iconName, std::vector<SceneUpgradeStage> stages)
    : title(std::move(title)), icon(Sprite(std::move(iconName))), stages(std::move(stages)) {}

// The one bounds check behind both cost and description. The pointer leads into stages, so it is
// for use on the spot, not for keeping beyond the upgrade's life.
const SceneUpgradeStage* SceneUpgrade::Stage(int stageId) const {
    if (stageId < 0 || stageId >= static_cast<int>(stages.size())) return nullptr;
    return &stages[static_cast<size_t>(stageId)];
}

tmpl::Resource SceneUpgrade::GetUpgradeCost(int stageId) const {
    const SceneUpgradeStage* stage = Stage(stageId);
    return stage ? tmpl::Resource{stage->CurrencyType(), stage->Price()} : tmpl::Resource{};
}

std::string SceneUpgrade::GetUpgradeDescription(int stageId) const {
    const SceneUpgradeStage* stage = Stage(stageId);
    return stage ? stage->Description() : std::string();
}

// With five stages the index runs from 0 to 4: at 4, 4 + 1 >= 5 holds and the call does nothing,
// not even raise the event. An empty stage list counts as maxed out from the start.
void SceneUpgrade::UpgradeStage() {
    if (IsMaxedOut()) return;
    ++index;
    // Raised after the index has moved, so a handler that reads UpgradeIndex sees the new stage.
    upgraded.Raise(*this);
}

GlobalUpgradesDatabase GameUpgrades() {
    // Every call makes new upgrades at stage 0. Currency is set per stage: for Storage Capacity,
    // GetUpgradeCost(1) is 30 wood and GetUpgradeCost(2) is 80 stone.
    return GlobalUpgradesDatabase({
        std::make_shared<SceneUpgrade>("Movement Speed", "SpeedIcon",
                                       std::vector<SceneUpgradeStage>{
                                           {0, CurrencyType::Coins, "Speed x1.0"},
                                           {100, CurrencyType::Coins, "Speed x1.1"},
                                           {250, CurrencyType::Coins, "Speed x1.2"},
                                           {1500, CurrencyType::Coins, "Speed x1.3"},
                                           {4000, CurrencyType::Coins, "Speed x1.5"},
                                       }),
        std::make_shared<SceneUpgrade>("Fishing Speed", "FishingIcon",
                                       std::vector<SceneUpgradeStage>{
                                           {0, CurrencyType::Coins, "1 fish a second"},
                                           {300, CurrencyType::Coins, "1.2 fish a second"},
                                           {900, CurrencyType::Coins, "1.5 fish a second"},
                                       }),
        std::make_shared<SceneUpgrade>("Storage Capacity", "StorageIcon",
                                       std::vector<SceneUpgradeStage>{
                                           {0, CurrencyType::Wood, "40 per storage"},
                                           {30, CurrencyType::Wood, "60 per storage"},
                                           {80, CurrencyType::Stone, "100 per storage"},
                                       }),
    });
}

}  // namespace gamesim
