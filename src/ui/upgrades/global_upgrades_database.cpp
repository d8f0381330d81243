/*
 * Builds the upgrade list by moving each non-null entry across in its given order, so entries
 * after a dropped one move down a place.
 */
#include "ui/upgrades/global_upgrades_database.h"

#include <string>

#include "platform/engine/log.h"

GlobalUpgradesDatabase::GlobalUpgradesDatabase(std::vector<std::shared_ptr<IUpgrade>> entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i]) {
            upgrades.push_back(std::move(entries[i]));
        } else {
            engine::Log::Error("GlobalUpgradesDatabase: upgrade " + std::to_string(i) + " is empty and left out");
        }
    }
}
