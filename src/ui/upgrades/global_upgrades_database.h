#pragma once
// The data asset listing the game's global upgrades, in the order the upgrades page shows
// them.

#include <memory>
#include <vector>

#include "ui/upgrades/i_upgrade.h"

class GlobalUpgradesDatabase {
public:
    GlobalUpgradesDatabase() = default;
    // Empty entries are logged and left out, so the page never meets one.
    explicit GlobalUpgradesDatabase(std::vector<std::shared_ptr<IUpgrade>> upgrades);

    const std::vector<std::shared_ptr<IUpgrade>>& Upgrades() const { return upgrades; }

private:
    std::vector<std::shared_ptr<IUpgrade>> upgrades;
};
