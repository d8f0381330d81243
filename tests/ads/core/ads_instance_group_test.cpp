/*
 * Pins down how a group of ad ids, each with a number of loads left, is walked by its cursor.
 * After the Add calls the cursor stands on the last entry; OnLoadFailed() spends a load and steps
 * down, OnLoadSucceeded() returns to the last entry, and GetCurrentId() passes over spent ones.
 * Entry 0 is the default, where the walk ends even if it is spent. The tests read the public
 * fields directly to see both cursor and loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/core/ads_instance_group.h"

namespace {

std::vector<int32_t> Loads(const AdsInstanceGroup& group) {
    std::vector<int32_t> loads;
    for (const AdsInstance& entry : group.adInstances) loads.push_back(entry.load);
    return loads;
}

TEST(AdsInstanceGroup, EmptyGroupAnswersEmptyAndKeepsItsCursorAtMinusOne) {
    AdsInstanceGroup group;
    EXPECT_EQ(group.currentIndex, -1);
    EXPECT_EQ(group.GetCurrentId(), "");
    EXPECT_EQ(group.GetCurrentName(), "");
    group.OnLoadFailed();
    EXPECT_FALSE(group.ReplaceDefaultId("unitZ"));
    EXPECT_EQ(group.currentIndex, -1);
    EXPECT_TRUE(group.adInstances.empty());
}

TEST(AdsInstanceGroup, FailureSpendsOneLoadAndStepsDownSuccessGoesBackToTheTop) {
    AdsInstanceGroup group;
    group.Add("unitA", 1, "a");
    group.Add("unitB", 2, "b");
    group.Add("unitC", 3, "c");
    EXPECT_EQ(group.currentIndex, 2);
    EXPECT_EQ(group.GetCurrentName(), "c");

    // The cursor is on index 2, so that entry's load drops from 3 to 2 and the cursor moves to 1.
    group.OnLoadFailed();
    EXPECT_EQ(Loads(group), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(group.currentIndex, 1);

    group.OnLoadSucceeded();
    EXPECT_EQ(group.currentIndex, 2);
    EXPECT_FALSE(group.IsDefaultIndex());
}

TEST(AdsInstanceGroup, FailureAtTheDefaultEntrySpendsItsLoadDownToZeroAndStaysThere) {
    AdsInstanceGroup group;
    group.Add("unitA", 1, "");
    group.OnLoadFailed();
    // The load is already 0 here; it stays there instead of going to -1.
    group.OnLoadFailed();
    EXPECT_EQ(Loads(group), (std::vector<int32_t>{0}));
    EXPECT_EQ(group.currentIndex, 0);
    EXPECT_TRUE(group.IsDefaultIndex());
}

TEST(AdsInstanceGroup, CurrentIdSkipsSpentEntriesAndLeavesTheCursorOnTheOneItReturns) {
    AdsInstanceGroup group;
    group.Add("unitA", 1, "");
    group.Add("unitB", 2, "");
    group.Add("unitC", 0, "");
    group.Add("unitD", -4, "");
    // Starts at index 3. Loads of -4 and 0 both count as spent, so the walk stops at index 1.
    EXPECT_EQ(group.GetCurrentId(), "unitB");
    EXPECT_EQ(group.currentIndex, 1);
}

TEST(AdsInstanceGroup, CurrentIdFallsBackToTheDefaultEntryWhenEverythingIsSpent) {
    AdsInstanceGroup group;
    group.Add("unitA", 0, "");
    group.Add("unitB", -1, "");
    EXPECT_EQ(group.GetCurrentId(), "unitA");
    EXPECT_EQ(group.currentIndex, 0);
}

TEST(AdsInstanceGroup, UseCycleSpendsEachEntryThenKeepsAskingTheDefault) {
    AdsInstanceGroup group;
    group.Add("unitA", 1, "");
    group.Add("unitB", 1, "");

    std::vector<std::string> requested;
    // Round one asks for unitB and spends it, round two does the same with unitA, and round three
    // gets unitA again although its load is 0.
    for (int i = 0; i < 3; ++i) {
        requested.push_back(group.GetCurrentId());
        group.OnLoadFailed();
    }
    // Puts the cursor back on index 1, but unitB is spent, so the next request walks down to unitA
    // again.
    group.OnLoadSucceeded();
    requested.push_back(group.GetCurrentId());

    EXPECT_EQ(requested, (std::vector<std::string>{"unitB", "unitA", "unitA", "unitA"}));
    EXPECT_EQ(Loads(group), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(group.currentIndex, 0);
}

TEST(AdsInstanceGroup, ReplaceDefaultIdKeepsLoadAndName) {
    AdsInstanceGroup group;
    group.Add("unitA", 2, "first");
    group.Add("unitB", 3, "second");
    // The cursor is on index 1, yet entry 0 is the one that changes.
    EXPECT_TRUE(group.ReplaceDefaultId("unitZ"));
    EXPECT_EQ(group.adInstances[0].id, "unitZ");
    EXPECT_EQ(group.adInstances[0].load, 2);
    EXPECT_EQ(group.adInstances[0].name, "first");
    EXPECT_EQ(group.adInstances[1].id, "unitB");
    EXPECT_EQ(group.currentIndex, 1);
}

}  // namespace
