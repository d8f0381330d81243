/*
 * Pairs the page's rows with the database's upgrades by position and redraws a row when its
 * upgrade steps up. The subscriptions last from OnCreate to OnDestroy, while the rows are filled
 * on each enable and switched off on each disable.
 */
#include "gamesim/world/scene_upgrades_list.h"

#include <string>

#include "platform/engine/log.h"

namespace gamesim {

namespace {
using UpgradedHandler = engine::Event<SceneUpgrade&>::Handler;
}

std::vector<SceneUpgrade*> SceneUpgradesList::Listed() const {
    std::vector<SceneUpgrade*> listed;
    for (const auto& upgrade : database.Upgrades()) {
        if (auto* own = dynamic_cast<SceneUpgrade*>(upgrade.get())) listed.push_back(own);
    }
    return listed;
}

void SceneUpgradesList::OnCreate() {
    // A mismatch is only logged: OnEnable stops at the shorter of the two lists.
    if (rows.size() != database.Upgrades().size()) {
        engine::Log::Error("SceneUpgradesList has " + std::to_string(rows.size()) + " rows for " +
                               std::to_string(database.Upgrades().size()) + " upgrades; the extra ones are not shown",
                           this);
    }
    for (SceneUpgrade* upgrade : Listed()) {
        upgraded.push_back(upgrade->Upgraded().Connect(UpgradedHandler::Bind<&SceneUpgradesList::OnUpgraded>(this)));
    }
}

void SceneUpgradesList::OnDestroy() { upgraded.clear(); }

void SceneUpgradesList::OnEnable() {
    const auto& upgrades = database.Upgrades();
    for (size_t i = 0; i < rows.size() && i < upgrades.size(); ++i) {
        // An empty row slot still uses up its index, so the later rows keep their own upgrades.
        if (rows[i]) rows[i]->Initialise(upgrades[i]);
    }
}

void SceneUpgradesList::OnDisable() {
    for (const auto& row : rows) {
        if (row) row->Disable();
    }
}

void SceneUpgradesList::OnUpgraded(SceneUpgrade& upgrade) {
    for (const auto& row : rows) {
        // Matched by address, so upgrades with equal titles stay apart.
        if (row && row->Upgrade().get() == &upgrade) row->Redraw();
    }
}

}  // namespace gamesim
