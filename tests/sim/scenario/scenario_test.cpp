/*
 * Feeds the scenario reader JSON texts and real paths, and checks both the settings it yields and
 * the exact wording of its errors. ParseScenario takes a text and a label that opens the error
 * message, LoadScenarioFile takes a path, and ApplyScenarioFields lays a JSON object over an
 * existing scenario. A result tests true on success, with the settings behind its scenario member;
 * otherwise it tests false and error holds the reason. Several tests walk a table of inputs and
 * full messages, so a reworded message or a moved limit has to be changed here as well.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <filesystem>

#include "sim/scenario/scenario.h"

using sim::ParseScenario;
using sim::ScenarioAction;

// Only some of these fields have an expectation below. The others are covered more weakly: the
// reader refuses names it does not know and values outside their range, so a successful load shows
// that their keys and values were at least accepted.
TEST(ScenarioTest, AFullFileReadsEveryField) {
    const auto load = ParseScenario(R"({
        "name": "poor fill", "seed": 9, "duration": 60,
        "device": {"id": "dev-1", "screen": {"width": 1080, "height": 2400, "dpi": 440}, "internet": false,
                   "brand": "Korvo", "model": "K21", "os_version": "Android 14", "language": "pt-br", "country": "Brazil"},
        "analytics": {"status": "UnavailableMissing", "delay": 2},
        "remote_config": {"answer": "throttled", "delay": 0.5, "throttle_seconds": 60,
                          "values": {"interstitialAd_Interval": 40, "admobAdaptiveBannerIdChain": "a\nb"}},
        "mediation": {"init_delay": 3, "reward_rate": 0.5, "pauses_app_while_on_screen": false,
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
    // An ASSERT, because the next line dereferences the scenario, which a failed load cannot be
    // relied on to hold.
    ASSERT_TRUE(load) << load.error;
    const auto& s = *load.scenario;
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.device.id, "dev-1");
    EXPECT_FALSE(s.device.internet);
    EXPECT_EQ(s.device.model, "K21");
    EXPECT_EQ(s.device.osVersion, "Android 14");
    EXPECT_EQ(s.device.country, "Brazil");
    EXPECT_EQ(s.analytics.status, sdk::DependencyStatus::UnavailableMissing);
    EXPECT_EQ(s.remoteConfig.answer, sim::FetchAnswer::Throttled);
    // The file gives the number 40, but the map holds text, so the expected value is the string
    // "40".
    EXPECT_EQ(s.remoteConfig.values.at("interstitialAd_Interval"), "40");
    EXPECT_EQ(s.mediation.interstitial.fillRate, 0.25);
    EXPECT_FALSE(s.mediation.pausesAppWhileOnScreen);
    // The geography sits directly under "mediation" in the file but lands in the nested
    // configuration object.
    EXPECT_EQ(s.mediation.configuration.consentFlowUserGeography, sdk::ConsentFlowUserGeography::Gdpr);
    EXPECT_EQ(s.banner.currencyCode, "EUR");
    // A two-number range is split into a low and a high member: [100, 200] puts 200 in the
    // maximum.
    EXPECT_EQ(s.banner.maxRevenueMicros, 200);
    // The size is asserted first because the lines below index up to actions[5].
    ASSERT_EQ(s.actions.size(), 6u);
    EXPECT_EQ(s.actions[1].kind, ScenarioAction::Kind::MovePlayer);
    // This action was timed with "at_real", so its 6 is found in atReal. Actions timed with "at"
    // count game seconds instead.
    EXPECT_EQ(s.actions[1].atReal, 6.0);
    // seconds is the length of the pause (5), not the moment it starts, which is the action's "at"
    // of 7.
    EXPECT_EQ(s.actions[2].seconds, 5.0);
    EXPECT_EQ(s.actions[5].kind, ScenarioAction::Kind::Quit);
}

// Messages have the form file, dotted path to the field, reason. List elements appear in the path
// by their index from zero, as in actions[0], and an error about the document as a whole uses
// "(top level)" for the path.
TEST(ScenarioTest, AWrongFieldIsNamedWithTheFile) {
    // Each row breaks one rule, so the message does not depend on which of several mistakes is
    // found first. The row with two action kinds spells out the full list of kinds, so adding a
    // kind to the reader changes that message too. A number outside its range is quoted after
    // "got", while a value of the wrong type, such as "long" for a duration, is not.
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
        {R"({"device": {"country": ""}})", "bad.json: device.country: expected a non-empty text"},
        {R"({"actions": [{"tap": "x"}]})", "bad.json: actions[0]: give exactly one of \"at\" (game seconds) and \"at_real\""},
        {R"({"actions": [{"at": 1, "tap": "x", "quit": true}]})",
         "bad.json: actions[0]: give exactly one of \"tap\", \"move_player\", \"pause\", \"time_scale\", \"internet\", "
         "\"remove_ads\", \"quit\""},
        {R"({"actions": [{"at": 1, "tap": "x", "colour": "red"}]})", "bad.json: actions[0].colour: unknown field"},
        {R"([1, 2])", "bad.json: (top level): expected an object"},
    };
    for (const auto& [text, error] : cases) {
        const auto load = ParseScenario(text, "bad.json");
        // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it; the
        // text is printed to tell which row failed.
        EXPECT_FALSE(load) << text;
        EXPECT_EQ(load.error, error) << text;
    }
}

// An empty object is a valid scenario, so the sections are optional and "player" has to name the
// agent model explicitly. The second half then sets the agent's fields to check that each JSON
// name reaches its member.
TEST(ScenarioTest, ThePlayerIsTheScriptUnlessTheScenarioAsksForAnAgent) {
    const auto plain = ParseScenario("{}", "plain.json");
    ASSERT_TRUE(plain) << plain.error;
    EXPECT_FALSE(plain.scenario->player.IsAgent());

    const auto load = ParseScenario(R"({"player": {
        "model": "agent", "session": {"median": 300, "sigma": 0.5},
        "activity": {"mean_gap": 10, "tap_gap": 1.5,
                     "weights": {"play": 1, "inventory": 0, "upgrades": 3, "store": 0, "skins": 2, "chest": 0.5, "pause": 0}},
        "rewarded_propensity": 0.6,
        "fatigue": {"interstitial": 2, "app_open": 1, "rewarded": 0.1, "half_life": 60, "hazard": 0.3},
        "return": {"base": 0.4, "ad_load_elasticity": 0.05, "reference_ads_per_hour": 12, "half_life_sessions": 2}}})",
                                    "agent.json");
    ASSERT_TRUE(load) << load.error;
    // Refers to the scenario that load holds, so load must stay in scope for the checks below.
    const sim::PlayerSettings& p = load.scenario->player;
    EXPECT_TRUE(p.IsAgent());
    EXPECT_EQ(p.session.median, 300.0);
    EXPECT_EQ(p.session.sigma, 0.5);
    EXPECT_EQ(p.activity.meanGap, 10.0);
    EXPECT_EQ(p.activity.tapGap, 1.5);
    // Activity weights are relative numbers that may be zero or above 1. Four of the seven are 0
    // in this text, and the load still succeeds.
    EXPECT_EQ(p.activity.weights.upgrades, 3.0);
    EXPECT_EQ(p.activity.weights.chest, 0.5);
    EXPECT_EQ(p.rewardedPropensity, 0.6);
    EXPECT_EQ(p.fatigue.interstitial, 2.0);
    EXPECT_EQ(p.fatigue.appOpen, 1.0);
    EXPECT_EQ(p.fatigue.rewarded, 0.1);
    EXPECT_EQ(p.fatigue.halfLife, 60.0);
    EXPECT_EQ(p.fatigue.hazard, 0.3);
    // The JSON section is called "return", which is a C++ keyword, so the member is named
    // returning.
    EXPECT_EQ(p.returning.base, 0.4);
    EXPECT_EQ(p.returning.adLoadElasticity, 0.05);
    EXPECT_EQ(p.returning.referenceAdsPerHour, 12.0);
    EXPECT_EQ(p.returning.halfLifeSessions, 2.0);
}

// ApplyScenarioFields must change just the fields named in the JSON. The base therefore gets two
// settings the JSON leaves out, the agent model and a hazard of 0.9, and both have to come
// through.
TEST(ScenarioTest, AStudyDrawsOnePlayerFieldAndKeepsTheRest) {
    sim::Scenario base;
    base.player.model = sim::PlayerSettings::Model::Agent;
    base.player.fatigue.hazard = 0.9;
    const auto drawn = sim::ApplyScenarioFields(
        base, nlohmann::json::parse(R"({"player": {"return": {"base": 0.31}, "rewarded_propensity": 0.2}})"), "study.json");
    ASSERT_TRUE(drawn) << drawn.error;
    EXPECT_EQ(drawn.scenario->player.returning.base, 0.31);
    EXPECT_EQ(drawn.scenario->player.rewardedPropensity, 0.2);
    EXPECT_TRUE(drawn.scenario->player.IsAgent());
    // The hazard belongs to a section the JSON does not mention at all, so 0.9 can only have come
    // from base.
    EXPECT_EQ(drawn.scenario->player.fatigue.hazard, 0.9);
    // This one is a sibling of a drawn field: "return" is present but holds only "base". The merge
    // therefore goes field by field, and a section given in part does not reset or drop its other
    // members.
    EXPECT_EQ(drawn.scenario->player.returning.adLoadElasticity, sim::PlayerSettings{}.returning.adLoadElasticity);

    // The label goes into the message as given, so a caller can add context such as the population
    // and device to the file name. The same range checks apply as for a parsed file: 1.5 is above
    // the limit of 1.
    const auto wrong = sim::ApplyScenarioFields(base, nlohmann::json::parse(R"({"player": {"return": {"base": 1.5}}})"),
                                                "study.json: population (device 3)");
    EXPECT_EQ(wrong.error, "study.json: population (device 3): player.return.base: expected a number from 0 to 1, got 1.5");
}

// Holds the limits of the player fields. The session median and the fatigue half-life start at
// 0.001, so 0 is refused, while weights, propensity and hazard may be exactly 0.
TEST(ScenarioTest, AWrongPlayerFieldIsNamedWithTheFile) {
    // Besides ranges, the rows cover names unknown at different depths (player.mood and
    // player.activity.weights.fishing) and types: true is not taken as a number, and an empty list
    // is not taken as an empty object.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"player": {"model": "bot"}})", "bad.json: player.model: expected one of script, agent, got \"bot\""},
        {R"({"player": {"mood": 1}})", "bad.json: player.mood: unknown field"},
        {R"({"player": {"session": {"median": 0}}})", "bad.json: player.session.median: expected a number from 0.001 to 10000000, got 0"},
        {R"({"player": {"session": {"sigma": -1}}})", "bad.json: player.session.sigma: expected a number from 0.001 to 10, got -1"},
        {R"({"player": {"activity": {"mean_gap": "often"}}})", "bad.json: player.activity.mean_gap: expected a number"},
        {R"({"player": {"activity": {"weights": {"fishing": 1}}}})", "bad.json: player.activity.weights.fishing: unknown field"},
        {R"({"player": {"activity": {"weights": {"chest": -1}}}})",
         "bad.json: player.activity.weights.chest: expected a number from 0 to 1000000, got -1"},
        {R"({"player": {"rewarded_propensity": 1.2}})", "bad.json: player.rewarded_propensity: expected a number from 0 to 1, got 1.2"},
        // A negative weight or hazard would let an ad lengthen a session.
        {R"({"player": {"fatigue": {"interstitial": -0.5}}})",
         "bad.json: player.fatigue.interstitial: expected a number from 0 to 100, got -0.5"},
        {R"({"player": {"fatigue": {"hazard": -1}}})", "bad.json: player.fatigue.hazard: expected a number from 0 to 100, got -1"},
        {R"({"player": {"fatigue": {"half_life": 0}}})",
         "bad.json: player.fatigue.half_life: expected a number from 0.001 to 10000000, got 0"},
        {R"({"player": {"return": {"ad_load_elasticity": -0.02}}})",
         "bad.json: player.return.ad_load_elasticity: expected a number from 0 to 10, got -0.02"},
        {R"({"player": {"return": {"reference_ads_per_hour": true}}})", "bad.json: player.return.reference_ads_per_hour: expected a number"},
        {R"({"player": []})", "bad.json: player: expected an object"},
    };
    for (const auto& [text, error] : cases) {
        const auto load = ParseScenario(text, "bad.json");
        EXPECT_FALSE(load) << text;
        EXPECT_EQ(load.error, error) << text;
    }
}

// The first text is cut short. The other two follow the JSON grammar, but 5e7010 and 1e999 exceed
// the largest double (about 1.8e308), and they must be reported in the same way instead of
// becoming infinity.
TEST(ScenarioTest, TextThatIsNotJsonSaysWhere) {
    for (const char* text : {"{\"seed\": ", "5e7010", "{\"duration\": 1e999}"}) {
        const auto load = ParseScenario(text, "broken.json");
        EXPECT_FALSE(load) << text;
        // rfind with position 0 can only match at the start, so this is a starts-with test. The
        // exact position and reason after the prefix are checked in
        // ParseErrorsGiveLineColumnAndFieldButNoText.
        EXPECT_EQ(load.error.rfind("broken.json: not valid JSON: ", 0), 0u) << load.error;
    }
}

// An absolute path is reported unchanged, and a relative one is joined to the current directory,
// so the message shows where the file was looked for.
TEST(ScenarioTest, AMissingFileIsNamedWithItsFullPath) {
    const auto load = sim::LoadScenarioFile("/nonexistent/dir/session.json");
    EXPECT_FALSE(load);
    EXPECT_EQ(load.error, "/nonexistent/dir/session.json: no such file");
    const auto relative = sim::LoadScenarioFile("no_such_scenario.json");
    // The expected path is built at run time because the test may be started from any directory.
    EXPECT_EQ(relative.error, (std::filesystem::current_path() / "no_such_scenario.json").string() + ": no such file");
}

// The service keeps every value as text and the game reads a number key with GetDouble: a
// number key takes a number or a text that is wholly one, and is served as that number.
TEST(ScenarioTest, RemoteConfigValuesMustBeKeysTheGameReadsWithTheirType) {
    // Common start of the messages for this key, so the rows below add only the reason.
    const std::string interval = "rc.json: remote_config.values.interstitialAd_Interval: ";
    // Accepted texts are normalised through the number: "7.250" is served as "7.25" and "-1e1" as
    // "-10". Leading spaces, trailing units, empty text and "nan" are refused. "2e7" is readable
    // but above 10000000, so the message quotes it as 20000000, while "1e999" fits no double and
    // the message ends without a "got" part.
    const struct {
        // Raw JSON placed after "values":, not a C++ value, so a row can also supply something
        // that is not an object, as the last one does.
        std::string values;
        std::string error;   // "" when the file reads
        std::string served;  // interstitialAd_Interval as the service serves it, when given
    } cases[] = {
        {R"({"interstitialAd_Interval": 40, "admobAdaptiveBannerIdChain": "a\nb"})", "", "40"},
        {R"({"interstitialAd_Interval": "7.25"})", "", "7.25"},
        {R"({"interstitialAd_Interval": "30"})", "", "30"},
        {R"({"interstitialAd_Interval": "7.250"})", "", "7.25"},
        {R"({"interstitialAd_Interval": "-1e1"})", "", "-10"},
        {R"({"showRateLevelData": "30"})", "", ""},
        {R"({"interstitialAd_Interval": "forty"})", interval + "expected a number", ""},
        {R"({"interstitialAd_Interval": "30 s"})", interval + "expected a number", ""},
        {R"({"interstitialAd_Interval": " 30"})", interval + "expected a number", ""},
        {R"({"interstitialAd_Interval": ""})", interval + "expected a number", ""},
        {R"({"interstitialAd_Interval": "nan"})", interval + "expected a number", ""},
        {R"({"interstitialAd_Interval": "2e7"})", interval + "expected a number from -10000000 to 10000000, got 20000000", ""},
        {R"({"interstitialAd_Interval": "1e999"})", interval + "expected a number from -10000000 to 10000000", ""},
        {R"({"interstitialAd_Interval": true})", interval + "expected a number", ""},
        {R"({"admobAdaptiveBannerIdChain": 5})", "rc.json: remote_config.values.admobAdaptiveBannerIdChain: expected a text", ""},
        {R"({"interstitialAdInterval": 40})", "rc.json: remote_config.values.interstitialAdInterval: the game reads no such key", ""},
        {R"(["interstitialAd_Interval"])", "rc.json: remote_config.values: expected an object of key: value", ""},
    };
    for (const auto& c : cases) {
        const auto load = ParseScenario(R"({"remote_config": {"values": )" + c.values + "}}", "rc.json");
        // A successful load leaves error empty, so this one comparison checks accepted and refused
        // rows alike.
        EXPECT_EQ(load.error, c.error) << c.values;
        // The lookup below throws for an absent key, so it is skipped when the load failed or the
        // row names no served value, as in the showRateLevelData row.
        if (load && !c.served.empty()) {
            EXPECT_EQ(load.scenario->remoteConfig.values.at("interstitialAd_Interval"), c.served) << c.values;
        }
    }
}

// Only a regular file of at most 16 MiB is read; anything else is named as what it is.
TEST(ScenarioTest, OnlyARegularFileOfSaneSizeIsRead) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("scenario_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "pipe.json").string();
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A reader that opened the path before looking at its type would hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = (dir / "large.json").string();
    std::ofstream(large).close();
    // One byte over the limit: 16777217 bytes. Together with limit.json at exactly 16777216 it
    // fixes the boundary as inclusive.
    std::filesystem::resize_file(large, 16 * 1024 * 1024 + 1);
    const std::string limit = (dir / "limit.json").string();
    // The temporary stream is closed at the end of this statement, so the two characters are in
    // the file before the next line extends it.
    std::ofstream(limit) << "{}";
    std::filesystem::resize_file(limit, 16 * 1024 * 1024);  // the object, then zero bytes (the JSON reader's end)

    // /dev/zero never reaches an end, so the type has to be checked before any attempt to read the
    // whole content.
    const std::pair<std::string, std::string> cases[] = {
        {dir.string(), dir.string() + ": is a directory, not a scenario file (only regular files are read)"},
        {fifo, fifo + ": is a named pipe, not a scenario file (only regular files are read)"},
        {"/dev/zero", "/dev/zero: is a character device, not a scenario file (only regular files are read)"},
        {large, large + ": is larger than 16 MiB, too large for a scenario file"},
        {(dir / "missing.json").string(), (dir / "missing.json").string() + ": no such file"},
    };
    for (const auto& [path, error] : cases) {
        const auto load = sim::LoadScenarioFile(path);
        EXPECT_FALSE(load) << path;
        EXPECT_EQ(load.error, error);
    }
    EXPECT_TRUE(sim::LoadScenarioFile(limit)) << sim::LoadScenarioFile(limit).error;
    // Clears the pipe, the files and the directory, so nothing is left in the shared temporary
    // directory.
    std::filesystem::remove_all(dir);
}

// A parse error says where, and in which field, but never quotes the text: it may hold the key.
TEST(ScenarioTest, ParseErrorsGiveLineColumnAndFieldButNoText) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"mediation\": {\"sdk_key\": \"secret-0123\n\"}}",
         "line 1, column 39 (in mediation.sdk_key): syntax error while parsing value - invalid string: control character "
         "U+000A (LF) must be escaped to \\u000A or \\n"},
        {"{\"mediation\": {\"sdk_key\": \"secret-0123\xff\"}}",
         "line 1, column 39 (in mediation.sdk_key): syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
        {"{\n  \"actions\": [\n    {\"at\": 1, \"tap\": \"x\"},\n    {\"at\": secret}\n  ]\n}",
         "line 4, column 12 (in actions[1].at): syntax error while parsing value - invalid literal"},
        {"{\"duration\": 1e999}", "line 1, column 18 (in duration): a number too large"},
        {"{\"seed\": ", "line 1, column 10 (in seed): syntax error while parsing value - unexpected end of input; expected '[', "
                       "'{', or a literal"},
        {"{\"name\": \"secret\"} secret", "line 1, column 20: syntax error while parsing value - invalid literal"},
    };
    for (const auto& [text, where] : cases) {
        const auto load = ParseScenario(text, "s.json");
        EXPECT_FALSE(load) << text;
        EXPECT_EQ(load.error, "s.json: not valid JSON: " + where);
        // The exact comparison above already covers this for the present table. It is kept as a
        // rule of its own, so that an expected message edited to include the input would still
        // fail.
        EXPECT_EQ(load.error.find("secret"), std::string::npos) << load.error;
    }
}
