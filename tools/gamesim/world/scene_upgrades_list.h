#pragma once
// The upgrades page's list builder: a row per upgrade, following the balances while the page
// is open and redrawn when its upgrade steps up.

#include <memory>
#include <vector>

#include "gamesim/world/scene_upgrade.h"
#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/object.h"
#include "ui/upgrades/global_upgrades_database.h"
#include "ui/upgrades/upgrade_ui_panel.h"

namespace gamesim {

class SceneUpgradesList : public engine::Component {
public:
    // Set in the scene: the database and one row per entry, in its order.
    GlobalUpgradesDatabase database;
    std::vector<engine::Ref<UpgradeUIPanel>> rows;

protected:
    void OnCreate() override;
    // On the page's object: the page opening and closing enables and disables it.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnUpgraded(SceneUpgrade& upgrade);
    std::vector<SceneUpgrade*> Listed() const;
    std::vector<engine::Connection> upgraded;  // one per listed upgrade; they end with the list
};

}  // namespace gamesim
