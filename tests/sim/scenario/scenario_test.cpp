/*
 * Checks the reading of whole scenarios, from text by ParseScenario and from disk by
 * LoadScenarioFile. Good input fills a scenario; bad input leaves the result false with a message
 * that starts with the file name. The failing cases go from a wrong field through text that cannot
 * be parsed to a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include "sim/scenario/scenario.h"

using sim::ParseScenario;
using sim::ScenarioAction;

// Sets fields in every block and then samples them, at least one from each. An unknown field is an
// error, so a successful load also proves that each name used here is known to the parser.
TEST(ScenarioTest, AFullFileReadsEveryField) {
    const auto load = ParseScenario(R"({
        "name": "poor fill", "seed": 9, "duration": 60,
        "device": {"id": "dev-1", "screen": {"width": 1080, "height": 2400, "dpi": 440}, "internet": false},
        "analytics": {"status": "UnavailableMissing", "delay": 2},
        "remote_config": {"answer": "throttled", "delay": 0.5, "throttle_seconds": 60,
                          "values": {"interstitialAd_Interval": 40, "admobAdaptiveBannerIdChain": "a\nb"}},
        "mediation": {"init_delay": 3, "reward_rate": 0.5, "pauses_app_while_on_screen": true,
                      "interstitial": {"fill": 0.25, "latency": [1, 2], "revenue": [0.01, 0.02],
                                       "display_failure": 0.1, "open_seconds": [3, 4]},
                      "banner": {"fill": 0.5, "refresh": 20, "revenue": [0, 0.001]},
                      "networks": ["A", "B"], "geography": "Gdpr"},
        "banner": {"init_delay": 1, "fill": 0.3, "fill_by_unit": {"u": 0}, "latency": [0.1, 0.2],
                   "impression_seconds": 2, "revenue_micros": [100, 200], "currency": "EUR",
                   "collapse_after": [1, 2], "refresh": 30},
        "actions": [{"at": 5, "tap": "mainmenu_play"}, {"at_real": 6, "move_player": [1, 0, 2]},
                    {"at": 7, "pause": 5}, {"at": 8, "time_scale": 0}, {"at_real": 9, "internet": true},
                    {"at_real": 10, "quit": true}]
    })",
                                    "full.json");
    // Has to hold before the scenario is dereferenced on the next line.
    ASSERT_TRUE(load) << load.error;
    const auto& s = *load.scenario;
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.device.id, "dev-1");
    EXPECT_FALSE(s.device.internet);
    EXPECT_EQ(s.analytics.status, sdk::DependencyStatus::UnavailableMissing);
    EXPECT_EQ(s.remoteConfig.answer, sim::FetchAnswer::Throttled);
    // Remote values are kept as text: the JSON number 40 is stored as "40".
    EXPECT_EQ(s.remoteConfig.values.at("interstitialAd_Interval"), "40");
    EXPECT_EQ(s.mediation.interstitial.fillRate, 0.25);
    EXPECT_EQ(s.mediation.configuration.consentFlowUserGeography, sdk::ConsentFlowUserGeography::Gdpr);
    EXPECT_EQ(s.banner.currencyCode, "EUR");
    // A pair is read as low and high, so [100, 200] puts 200 in the maximum.
    EXPECT_EQ(s.banner.maxRevenueMicros, 200);
    ASSERT_EQ(s.actions.size(), 6u);
    EXPECT_EQ(s.actions[1].kind, ScenarioAction::Kind::MovePlayer);
    // The key chooses the clock: "at" counts game seconds and "at_real" fills atReal, here with 6.
    EXPECT_EQ(s.actions[1].atReal, 6.0);
    // The number given to pause is its length in seconds, separate from the time 7 at which it
    // begins.
    EXPECT_EQ(s.actions[2].seconds, 5.0);
    EXPECT_EQ(s.actions[5].kind, ScenarioAction::Kind::Quit);
}

TEST(ScenarioTest, AWrongFieldIsNamedWithTheFile) {
    // Besides types and ranges, these cases hold the rules between fields: a pair may not run from
    // high to low, and an action needs exactly one time and exactly one deed. The third action
    // case has both in order and fails only on the extra field.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"seeds": 1})", "bad.json: seeds: unknown field"},
        {R"({"seed": -1})", "bad.json: seed: expected a whole number of 0 or more"},
        {R"({"duration": "long"})", "bad.json: duration: expected a number"},
        {R"({"mediation": {"interstitial": {"fill": 2}}})",
         "bad.json: mediation.interstitial.fill: expected a number from 0 to 1, got 2"},
        {R"({"mediation": {"rewarded": {"latency": [3, 1]}}})", "bad.json: mediation.rewarded.latency: low is above high"},
        {R"({"remote_config": {"answer": "maybe"}})",
         "bad.json: remote_config.answer: expected one of success, failure, throttled, pending, canceled, got \"maybe\""},
        {R"({"device": {"screen": {"width": 0}}})", "bad.json: device.screen.width: expected a number from 1 to 100000, got 0"},
        {R"({"actions": [{"tap": "x"}]})", "bad.json: actions[0]: give exactly one of \"at\" (game seconds) and \"at_real\""},
        {R"({"actions": [{"at": 1, "tap": "x", "quit": true}]})",
         "bad.json: actions[0]: give exactly one of \"tap\", \"move_player\", \"pause\", \"time_scale\", \"internet\", "
         "\"remove_ads\", \"quit\""},
        {R"({"actions": [{"at": 1, "tap": "x", "colour": "red"}]})", "bad.json: actions[0].colour: unknown field"},
        {R"([1, 2])", "bad.json: (top level): expected an object"},
    };
    for (const auto& [text, error] : cases) {
        const auto load = ParseScenario(text, "bad.json");
        EXPECT_FALSE(load) << text;
        // An exact match, which also pins the order in which the allowed answers and actions are
        // listed in the messages.
        EXPECT_EQ(load.error, error) << text;
    }
}

TEST(ScenarioTest, TextThatIsNotJsonSaysWhere) {
    // The first text breaks off early. The other two are well formed but exceed the largest
    // double, about 1.8e308, and are reported in the same way instead of becoming infinity.
    for (const char* text : {"{\"seed\": ", "5e7010", "{\"duration\": 1e999}"}) {
        const auto load = ParseScenario(text, "broken.json");
        EXPECT_FALSE(load) << text;
        // A search backwards from position 0 can match only at the start, so this tests the prefix
        // and leaves the parser's own detail after it open.
        EXPECT_EQ(load.error.rfind("broken.json: not valid JSON: ", 0), 0u) << load.error;
    }
}

TEST(ScenarioTest, AMissingFileIsNamed) {
    // An unreadable file is reported through the same result type as a bad field, with the path in
    // place of a field name, so callers need only one check.
    const auto load = sim::LoadScenarioFile("/nonexistent/dir/session.json");
    EXPECT_FALSE(load);
    EXPECT_EQ(load.error, "/nonexistent/dir/session.json: cannot be read");
}
