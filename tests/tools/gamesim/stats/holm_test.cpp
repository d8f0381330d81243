/*
 * Checks HolmAdjust, which takes optional p-values and gives back one mark for each, in input
 * order, with the adjusted value and whether it clears alpha. It also counts how many were tested
 * and how many were not. A table covers the step-down at the default alpha, and a second test
 * covers NaN input and an alpha passed in.
 */
#include "gamesim/stats/holm.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace gamesim::stats {
namespace {

// Adjusted p-values from statsmodels: multipletests(p, alpha=0.05, method="holm") on the
// p-values that are present.
TEST(Holm, AdjustedPValuesAndMarksMatchTheStepDown) {
    struct Case {
        const char* what;
        std::vector<std::optional<double>> p;
        std::vector<std::optional<double>> adjusted;
        std::vector<bool> clear;
    };
    const std::optional<double> none;
    // In the first row the sorted values times 4, 3, 2 and 1 give 0.02, 0.03, 0.06 and 0.04; the
    // last is raised to 0.06 so that the adjusted values never fall.
    const Case cases[] = {
        {"the running maximum carries a larger step forward",
         {0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02}, {true, false, false, true}},
        {"capped at 1", {0.6, 0.7}, {1.0, 1.0}, {false, false}},
        {"an adjusted p of exactly alpha is clear", {0.025, 0.025}, {0.05, 0.05}, {true, true}},
        {"all clear", {0.001, 0.03, 0.012}, {0.003, 0.03, 0.024}, {true, true, true}},
        {"the step-down stops at the first that fails",
         {0.0001, 0.02, 0.04, 0.2, 0.011}, {0.0005, 0.06, 0.08, 0.2, 0.044}, {true, false, false, false, true}},
        // Without the two nulls this is the "all clear" row: they count for nothing.
        {"no p-value, no mark, and no count", {0.001, none, 0.03, none, 0.012},
         {0.003, none, 0.03, none, 0.024}, {true, false, true, false, true}},
        {"nothing to test", {none, none}, {none, none}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HolmAdjustment holm = HolmAdjust(c.p);
        ASSERT_EQ(holm.marks.size(), c.p.size());
        size_t tested = 0;
        for (size_t i = 0; i < c.p.size(); ++i) {
            SCOPED_TRACE(i);
            // Stops before either optional is dereferenced when only one of them holds a value.
            ASSERT_EQ(holm.marks[i].adjusted.has_value(), c.adjusted[i].has_value());
            if (c.adjusted[i]) {
                EXPECT_NEAR(*holm.marks[i].adjusted, *c.adjusted[i], 1e-15);
                ++tested;
            }
            EXPECT_EQ(holm.marks[i].clear, c.clear[i]);
        }
        EXPECT_EQ(holm.comparisons, tested);
        EXPECT_EQ(holm.untested, c.p.size() - tested);
    }
}

TEST(Holm, ANaNIsNoPValueAndAlphaIsTheCallers) {
    const std::vector<std::optional<double>> p = {0.004, std::nan(""), 0.03};
    const HolmAdjustment holm = HolmAdjust(p, 0.01);
    EXPECT_EQ(holm.comparisons, 2u);
    EXPECT_FALSE(holm.marks[1].adjusted);
    EXPECT_TRUE(holm.marks[0].clear);   // 0.008
    EXPECT_FALSE(holm.marks[2].clear);  // 0.03
}

}  // namespace
}  // namespace gamesim::stats
