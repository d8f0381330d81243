/*
 * Checks that the database keeps its upgrades in the order given and drops a null one, logging the
 * zero-based position it had in the input, so the null between two upgrades is reported as 1.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "ui/upgrades/global_upgrades_database.h"
#include "ui/upgrades/upgrade_row.h"

class GlobalUpgradesDatabaseTest : public EngineTest {};

TEST_F(GlobalUpgradesDatabaseTest, KeepsItsUpgradesInOrderAndLeavesEmptyEntriesOut) {
    auto first = std::make_shared<TestUpgrade>(std::vector<TestStage>{}, 0);
    auto second = std::make_shared<TestUpgrade>(std::vector<TestStage>{}, 0);
    const GlobalUpgradesDatabase database({first, nullptr, second});
    EXPECT_EQ(database.Upgrades(), (std::vector<std::shared_ptr<IUpgrade>>{first, second}));
    EXPECT_TRUE(logs->Contains("GlobalUpgradesDatabase: upgrade 1 is empty and left out"));
}
