#pragma once
// A global upgrade of this game as the upgrades page shows it, and the list of the game's
// upgrades (GameUpgrades).

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "ui/upgrades/global_upgrade_stage.h"
#include "ui/upgrades/global_upgrades_database.h"
#include "ui/upgrades/i_upgrade.h"

namespace gamesim {

// One stage: its price and the text the row shows while it is the current one.
class SceneUpgradeStage : public GlobalUpgradeStage {
public:
    SceneUpgradeStage(int price, tmpl::CurrencyType currency, std::string description);

    const std::string& Description() const { return description; }

private:
    std::string description;
};

class SceneUpgrade : public IUpgrade {
public:
    SceneUpgrade(std::string title, std::string iconName, std::vector<SceneUpgradeStage> stages);

    UpgradeType Type() const override { return UpgradeType::Global; }
    std::string Title() const override { return title; }
    engine::SpriteRef Icon() const override { return icon; }
    int UpgradeIndex() const override { return index; }
    bool IsMaxedOut() const override { return index + 1 >= static_cast<int>(stages.size()); }
    // A stage outside the list costs nothing and says nothing (the page never asks for one).
    tmpl::Resource GetUpgradeCost(int stageId) const override;
    std::string GetUpgradeDescription(int stageId) const override;
    // Moves to the next stage (none past the last) and raises Upgraded.
    void UpgradeStage() override;
    bool IsHighlighted() const override { return highlighted; }
    void SetIsHighlighted(bool on) override { highlighted = on; }
    int UpgradeLevel() const override { return index + 1; }

    // Raised after every stage step; the upgrades list redraws the upgrade's row.
    engine::Event<SceneUpgrade&>& Upgraded() { return upgraded; }

private:
    const SceneUpgradeStage* Stage(int stageId) const;

    std::string title;
    engine::SpriteRef icon;
    std::vector<SceneUpgradeStage> stages;
    int index = 0;  // for this run only, as the currencies' balances are
    bool highlighted = false;
    engine::Event<SceneUpgrade&> upgraded;
};

// The game's global upgrades, in the order the upgrades page lists them: the first one's
// next stage is cheap enough for a new player's coins.
GlobalUpgradesDatabase GameUpgrades();

}  // namespace gamesim
