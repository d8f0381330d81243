/*
 * Checks how the faults blocks and the remove_ads action of a scenario are read from JSON text.
 * ParseScenario returns an object that tests true when a scenario was read, and otherwise holds
 * one error text made of file name, field path and complaint. The tests cover full blocks, absent
 * blocks and bad values in turn.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/scenario/scenario.h"

using sim::ParseScenario;
using sim::ScenarioAction;

// The mediation and banner blocks share several field names but give them different values, such
// as 0.08 and 0.25 for stale_notice, so reading one block into the other would fail here.
TEST(ScenarioFaultsTest, EveryFaultAndTheRemoveAdsActionRead) {
    const auto load = ParseScenario(R"({
        "mediation": {"faults": {
          "duplicate_notice": 0.05, "missing_hidden": 0.02, "late_revenue": 0.1,
          "reward_after_hidden": 0.05, "duplicate_reward": 0.06, "revenue_without_info": 0.07,
          "stale_notice": 0.08, "unsolicited_load": 0.09, "display_failure_after_shown": 0.03,
          "off_main_thread": true, "init_never_completes": false}},
        "banner": {"faults": {"duplicate_notice": 0.15, "stale_notice": 0.25, "unsolicited_load": 0.35,
                              "paid_without_view": 0.45, "init_never_completes": true}},
        "actions": [{"at": 5, "remove_ads": true}, {"at_real": 6, "remove_ads": false}]
    })",
                                    "faults.json");
    // Stops the test on a failed parse, since the lines below reach through load.scenario.
    ASSERT_TRUE(load) << load.error;
    const auto& m = load.scenario->mediation.faults;
    EXPECT_EQ(m.duplicate_notice, 0.05);
    EXPECT_EQ(m.missing_hidden, 0.02);
    EXPECT_EQ(m.late_revenue, 0.1);
    EXPECT_EQ(m.reward_after_hidden, 0.05);
    EXPECT_EQ(m.duplicate_reward, 0.06);
    EXPECT_EQ(m.revenue_without_info, 0.07);
    EXPECT_EQ(m.stale_notice, 0.08);
    EXPECT_EQ(m.unsolicited_load, 0.09);
    EXPECT_EQ(m.display_failure_after_shown, 0.03);
    EXPECT_TRUE(m.off_main_thread);
    EXPECT_FALSE(m.init_never_completes);
    const auto& b = load.scenario->banner.faults;
    EXPECT_EQ(b.duplicate_notice, 0.15);
    EXPECT_EQ(b.stale_notice, 0.25);
    EXPECT_EQ(b.unsolicited_load, 0.35);
    EXPECT_EQ(b.paid_without_view, 0.45);
    EXPECT_TRUE(b.init_never_completes);

    const auto& actions = load.scenario->actions;
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].kind, ScenarioAction::Kind::RemoveAds);
    EXPECT_TRUE(actions[0].removeAds);
    EXPECT_EQ(actions[0].KindName(), "remove_ads");
    // The second action holds false, which is spelled "off" as the target text. Its time is
    // at_real, which does not affect how the action is read.
    EXPECT_EQ(actions[1].TargetText(), "off");
}

// Both blocks are present but without a faults object, so the defaults must come from the fault
// types themselves: every chance zero and every switch off.
TEST(ScenarioFaultsTest, NoFaultsObjectMeansAWellBehavedSdk) {
    const auto load = ParseScenario(R"({"mediation": {"init_delay": 1}, "banner": {"fill": 1}})", "plain.json");
    ASSERT_TRUE(load) << load.error;
    EXPECT_FALSE(load.scenario->mediation.faults.Any());
    EXPECT_EQ(load.scenario->banner.faults.stale_notice, 0.0);
}

TEST(ScenarioFaultsTest, ABadFaultIsNamedWithTheFileAndTheField) {
    // Chances must lie from 0 to 1 and switches must be real booleans: 1.5 is refused with the
    // value repeated, and a plain 1 is not taken for true. The path shows the nesting, with list
    // places in brackets, as in actions[0].remove_ads.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"mediation": {"faults": {"dupe": 0.1}}})", "bad.json: mediation.faults.dupe: unknown field"},
        {R"({"mediation": {"faults": {"stale_notice": 1.5}}})",
         "bad.json: mediation.faults.stale_notice: expected a number from 0 to 1, got 1.5"},
        {R"({"mediation": {"faults": {"missing_hidden": -0.1}}})",
         "bad.json: mediation.faults.missing_hidden: expected a number from 0 to 1, got -0.1"},
        {R"({"mediation": {"faults": {"off_main_thread": 1}}})", "bad.json: mediation.faults.off_main_thread: expected true or false"},
        {R"({"mediation": {"faults": {"late_revenue": "often"}}})", "bad.json: mediation.faults.late_revenue: expected a number"},
        {R"({"mediation": {"faults": [0.1]}})", "bad.json: mediation.faults: expected an object"},
        // The banner network always calls from its own thread: there is no switch for it.
        {R"({"banner": {"faults": {"off_main_thread": true}}})", "bad.json: banner.faults.off_main_thread: unknown field"},
        {R"({"banner": {"faults": {"paid_without_view": 2}}})",
         "bad.json: banner.faults.paid_without_view: expected a number from 0 to 1, got 2"},
        {R"({"actions": [{"at": 1, "remove_ads": "yes"}]})", "bad.json: actions[0].remove_ads: expected true or false"},
    };
    for (const auto& [text, error] : cases) {
        const auto load = ParseScenario(text, "bad.json");
        EXPECT_FALSE(load) << text;
        // Compares the whole text, so any change of wording in the parser has to be made here too.
        EXPECT_EQ(load.error, error) << text;
    }
}
