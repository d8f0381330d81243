/*
 * Drives the remote config controller through whole runs of the game, with the test deciding what
 * the service serves and how each fetch ends. A run goes in a fixed order: remote values are set,
 * Start registers defaults and asks for a fetch, AnswerFetch settles it, and one frame later the
 * report, settings, log and store are checked. The store carries fetched values into the next run,
 * so the tests about caching save it, restart and start again. The remaining checks cover the
 * parsing of level lists and the replacement of durations that are not finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/text.h"
#include "remote_config/remote_config_controller.h"
#include "support/game_fixture.h"

using sim::FetchAnswer;

class RemoteConfigControllerTest : public GameTest {
protected:
    // Starts the controller as the game flow does and records every fetch report.
    RemoteConfigController& Start() {
        // The callback is set before Initialize, which already asks for the fetch, so no report
        // can come before there is something to record it. After RestartGame a test has to call
        // Start again to get a controller that reports here.
        auto& controller = RemoteConfigController::Instance();
        controller.OnFetchCompleted = [this](bool ok) { reports.push_back(ok); };
        controller.Initialize();
        return controller;
    }
    // One entry per report, in order of arrival. A restart does not empty it, so a test that
    // counts reports across runs must allow for the earlier ones.
    std::vector<bool> reports;
};

TEST_F(RemoteConfigControllerTest, AFirstRunRegistersTheBuiltInDefaultsInKeyOrder) {
    Start();
    const auto& defaults = remoteConfig.Defaults();
    std::vector<std::string> keys;
    for (const auto& [key, value] : defaults) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"admobAdaptiveBannerIdChain", "admobCollapsibleBannerIdChain",
                                              "admobChainReloadDelayed", "interstitialAd_Interval",
                                              "collapsibleBannerAd_Interval", "collapsibleBannerShowDelayTime",
                                              "interstitialAdRewarded_Interval", "showRateLevelData"}));
    // Indexes follow the key order checked above: 3 is interstitialAd_Interval, 6
    // interstitialAdRewarded_Interval, 7 showRateLevelData. std::get throws when the variant holds
    // another type, so these lines pin the registered type as well as the value.
    EXPECT_EQ(std::get<float>(defaults[3].second), 25.0f);
    EXPECT_EQ(std::get<float>(defaults[6].second), 20.0f);
    EXPECT_EQ(std::get<std::string>(defaults[7].second), "2|5|9|15|25");
    EXPECT_EQ(remoteConfig.LastCacheExpiration(), 0.0);
    EXPECT_EQ(logs->Texts(), (std::vector<std::string>{"Create new instance of RemoteConfigController",
                                                       "RemoteConfig configured and ready!", "Fetching data..."}));
    EXPECT_EQ(RemoteConfigController::Settings().showRateLevels, (std::vector<int32_t>{2, 5, 9, 15, 25}));
}

TEST_F(RemoteConfigControllerTest, AFailingFirstFetchKeepsTheDefaultsAndCachesNothing) {
    Start();
    remoteConfig.AnswerFetch(FetchAnswer::Failure);
    Frames(1);
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(RemoteConfigController::Settings().interstitialAd_Interval, 25.0f);
    // A failed fetch must not write the defaults to the store, or the next start would find them
    // there as if they had been fetched.
    EXPECT_FALSE(store->HasKey("interstitialAd_Interval"));
    EXPECT_FALSE(RemoteConfigController::Instance().isDataFetched);
}

TEST_F(RemoteConfigControllerTest, AFetchedValueIsCachedAndRestoredAtTheNextStartBeforeAnyFetch) {
    remoteConfig.SetRemoteValue("interstitialAd_Interval", "40");
    remoteConfig.SetRemoteValue("admobAdaptiveBannerIdChain", "unitA\nunitB");
    Start();
    remoteConfig.AnswerFetch(FetchAnswer::Success);
    Frames(1);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(remoteConfig.ActivateCount(), 1);
    EXPECT_EQ(RemoteConfigController::Settings().interstitialAd_Interval, 40.0f);
    EXPECT_EQ(RemoteConfigController::Settings().admobAdaptiveBannerIdChain, "unitA\nunitB");
    EXPECT_EQ(store->GetFloat("interstitialAd_Interval"), 40.0f);
    EXPECT_EQ(store->GetFloat("interstitialAdRewarded_Interval"), 20.0f) << "keys without a remote value cache the default";
    EXPECT_TRUE(RemoteConfigController::Instance().isDataFetched);
    EXPECT_TRUE(store->SavedSnapshot().empty()) << "the cache is written, not flushed";

    // The controller leaves its cache unflushed, so the test saves it before the restart.
    store->Save();
    RestartGame();
    Start();
    // This run's fetch is still unanswered, so 40 has to come from the earlier run. The next check
    // shows that it also replaces the built-in 25 among the registered defaults.
    EXPECT_EQ(RemoteConfigController::Settings().interstitialAd_Interval, 40.0f);
    EXPECT_EQ(std::get<float>(remoteConfig.Defaults()[3].second), 40.0f);
}

struct FetchCase {
    FetchAnswer answer;
    std::vector<std::string> lines;  // as logged in the first frame of a run that started 2027-01-01 00:00:00 UTC
    bool result;
};

class RemoteConfigFetchOutcomeTest : public RemoteConfigControllerTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(RemoteConfigFetchOutcomeTest, EveryOutcomeLogsItsLinesAndReportsExactlyOnce) {
    const FetchCase& c = GetParam();
    Start();
    // Drops the lines logged while starting, so the exact comparison below sees just those of the
    // outcome.
    logs->Clear();
    remoteConfig.AnswerFetch(c.answer);
    Frames(1);
    EXPECT_EQ(logs->Texts(), c.lines);
    EXPECT_EQ(reports, std::vector<bool>{c.result});
    // Further frames give a second, late report the chance to show up.
    Frames(5);
    EXPECT_EQ(reports.size(), 1u);
}

// The texts are compared exactly, including the 1 that ends the second line of four outcomes.
// Pending logs a successful completion and still reports false, so the log line does not decide
// the result. The throttle ends one hour after the run's start, hence 01:00:00.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RemoteConfigFetchOutcomeTest,
    ::testing::Values(
        FetchCase{FetchAnswer::Success,
                  {"Fetch completed successfully!", "Remote data loaded and ready (last fetch time 01/01/2027 00:00:00).1"},
                  true},
        FetchCase{FetchAnswer::Failure, {"Fetch encountered an error.", "Fetch failed for unknown reason1"}, false},
        FetchCase{FetchAnswer::Throttled, {"Fetch encountered an error.", "Fetch throttled until 01/01/2027 01:00:001"}, false},
        FetchCase{FetchAnswer::Pending, {"Fetch completed successfully!", "Latest Fetch call still pending.1"}, false},
        FetchCase{FetchAnswer::Canceled, {"Fetch canceled."}, false}));

TEST(ShowRateLevelsTest, PiecesThatAreNotNumbersAreSkipped) {
    // Each piece counts whole or not at all: 1.5 is dropped rather than cut to 1, and 2147483648,
    // one above the int32_t maximum, is dropped rather than wrapped. Surrounding spaces and a sign
    // are accepted, so " 7 |+8|-9" gives 7, 8, -9.
    const std::pair<std::string, std::vector<int32_t>> cases[] = {
        {"2|5|9|15|25", {2, 5, 9, 15, 25}},
        {"3||x|10", {3, 10}},
        {" 7 |+8|-9|1.5|2147483648", {7, 8, -9}},
        {"", {}},
        {"|", {}},
    };
    for (const auto& [text, levels] : cases) {
        EXPECT_EQ(RemoteConfigController::ParseShowRateLevels(text), levels) << text;
    }
}

// A fetched duration that no wait could end counts, where it is used, as the built-in one, with
// one warning for the value however often it is used; a negative one is used as it is.
TEST_F(RemoteConfigControllerTest, OnlyADurationThatIsNotFiniteIsUsedAsTheBuiltInOneWithOneWarning) {
    // Pairs the raw setting with the getter that callers use, through member pointers, so one loop
    // can check that the first keeps what was fetched while the second may replace it.
    struct Duration {
        const char* key;
        float RemoteConfigSettings::*field;
        float (RemoteConfigSettings::*use)() const;
        float builtIn;
    };
    const Duration durations[] = {
        {"interstitialAd_Interval", &RemoteConfigSettings::interstitialAd_Interval, &RemoteConfigSettings::InterstitialInterval, 25.0f},
        {"interstitialAdRewarded_Interval", &RemoteConfigSettings::interstitialAdRewarded_Interval,
         &RemoteConfigSettings::RewardedInterval, 20.0f},
        {"collapsibleBannerAd_Interval", &RemoteConfigSettings::collapsibleBannerAd_Interval,
         &RemoteConfigSettings::CollapsibleInterval, 5.0f},
        {"collapsibleBannerShowDelayTime", &RemoteConfigSettings::collapsibleBannerShowDelayTime,
         &RemoteConfigSettings::CollapsibleShowDelay, 0.3f},
        {"admobChainReloadDelayed", &RemoteConfigSettings::admobChainReloadDelayed, &RemoteConfigSettings::ChainReloadDelay, 1.0f},
    };
    struct Value {
        const char* served;
        float fetched;             // the setting after the fetch
        std::optional<float> used;  // what the ad managers get; empty: the built-in value
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Value values[] = {
        {"nan", std::numeric_limits<float>::quiet_NaN(), std::nullopt},
        {"inf", inf, std::nullopt},
        {"-inf", -inf, std::nullopt},
        {"1e39", inf, std::nullopt},  // beyond a float
        {"-1", -1.0f, -1.0f},
        {"-0.5", -0.5f, -0.5f},
        {"0", 0.0f, 0.0f},
        {"12.5", 12.5f, 12.5f},
    };
    for (const auto& d : durations) {
        for (const auto& v : values) {
            const std::string name = std::string(d.key) + " = " + v.served;
            // Every pairing of key and value gets a run of its own, since the warning is expected
            // once per run and the lists below are compared exactly.
            RestartGame();
            remoteConfig.SetRemoteValue(d.key, v.served);
            Start();
            remoteConfig.AnswerFetch(FetchAnswer::Success);
            Frames(1);
            const RemoteConfigSettings& settings = RemoteConfigController::Settings();
            // Three uses show that the warning is not repeated. For "inf" used is empty, so the
            // getter must give builtIn, such as 25; for "-1" it must give -1.
            for (int use = 0; use < 3; ++use) EXPECT_EQ((settings.*d.use)(), v.used.value_or(d.builtIn)) << name;
            const float kept = settings.*d.field;
            // NaN is unequal even to itself, so it needs its own test.
            EXPECT_TRUE(std::isnan(v.fetched) ? std::isnan(kept) : kept == v.fetched) << name << ": kept as fetched";

            std::vector<std::string> warnings;
            for (const auto& text : logs->Texts(engine::LogLevel::Warning)) {
                // Matches at the start of the text only. The space in the prefix matters: "Create
                // new instance of RemoteConfigController" is logged as a warning too and must not
                // be counted.
                if (text.rfind("RemoteConfig ", 0) == 0) warnings.push_back(text);
            }
            if (v.used) {
                EXPECT_TRUE(warnings.empty()) << name;
            } else {
                // The message is built from the stored float, not the served text, so "1e39" is
                // reported as Infinity.
                EXPECT_EQ(warnings, std::vector<std::string>{"RemoteConfig " + std::string(d.key) + " = " +
                                                             engine::TextForm::Number(kept) +
                                                             " is not a usable duration; using the built-in " +
                                                             engine::TextForm::Number(d.builtIn)})
                    << name;
            }
        }
    }
}

// The value cached by an earlier run is read again at every start: one warning per start.
TEST_F(RemoteConfigControllerTest, ACachedDurationThatIsNotFiniteIsWarnedAboutOnceWhenItIsLoaded) {
    remoteConfig.SetRemoteValue("interstitialAd_Interval", "inf");
    Start();
    remoteConfig.AnswerFetch(FetchAnswer::Success);
    Frames(1);
    store->Save();
    RestartGame();
    // Removes the first run's lines, including its own warning about the same value.
    logs->Clear();
    Start();
    // With this fetch failing, the infinity can come only from the cache.
    remoteConfig.AnswerFetch(FetchAnswer::Failure);
    Frames(1);
    EXPECT_EQ(RemoteConfigController::Settings().InterstitialInterval(), 25.0f);
    EXPECT_EQ(RemoteConfigController::Settings().InterstitialInterval(), 25.0f);
    // Two uses above, yet one duration warning; the creation line is there because it has warning
    // level.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{"Create new instance of RemoteConfigController",
                                        "RemoteConfig interstitialAd_Interval = Infinity is not a usable duration; using the built-in 25"}));
}
