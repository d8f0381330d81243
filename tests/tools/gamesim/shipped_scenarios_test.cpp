/*
 * Plays simulated app sessions and checks each outcome from two sides, the counters in the report
 * and the records in the trace. A scenario, read from a shipped file, parsed from inline JSON or
 * taken as the default, goes to PlaySession with a key-value store, and the result holds both
 * report and trace. What the store holds decides which app start a run is, so runs get a new store
 * unless a restart is the point. Small helpers search the trace and look up refusals, so the tests
 * state only what they expect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "support/shipped_scenarios.h"

namespace {

using test_support::Shipped;

// Flattens the whole trace into one string, so that two runs can be compared byte for byte or
// searched for text that must appear nowhere.
std::string JsonLines(const sim::Trace& trace) {
    std::ostringstream out;
    trace.WriteJsonLines(out);
    return out.str();
}

// A record that lacks the field reads as an empty string, so it is left out of the count unless
// the value sought is itself empty.
size_t CountRecords(const sim::Trace& trace, const std::string& kind, const std::string& field, const std::string& value) {
    const auto records = trace.Records();
    return static_cast<size_t>(std::count_if(records.begin(), records.end(), [&](const sim::TraceRecord& r) {
        return r.kind == kind && r.fields.value(field, "") == value;
    }));
}

bool Logged(const sim::Trace& trace, const std::string& prefix) {
    for (const auto& r : trace.Records()) {
        // Searching backwards from position 0 can match only at the start of the text, which makes
        // this a prefix test.
        if (r.kind == "log" && r.fields.value("text", "").rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// A format, placement or reason that the report does not hold counts as 0, so a test can compare
// the number without first checking that the ad was ever asked for.
int Refusals(const gamesim::SessionReport& report, const std::string& format, const std::string& placement,
             const std::string& reason) {
    const auto& ads = report.Ads();
    auto f = ads.find(format);
    if (f == ads.end()) return 0;
    auto p = f->second.find(placement);
    if (p == f->second.end()) return 0;
    auto r = p->second.refusals.find(reason);
    return r == p->second.refusals.end() ? 0 : r->second;
}

}  // namespace

TEST(ShippedScenarios, EveryShippedScenarioReadsAndKeepsTheSessionChecks) {
    int played = 0;
    for (const auto& file : test_support::ShippedFiles()) {
        const auto load = sim::LoadScenarioFile(file.string());
        // A file that does not load ends the whole test here, because the scenario is dereferenced
        // below; a breach only marks its file as failed and the loop goes on.
        ASSERT_TRUE(load) << load.error;
        engine::MemoryKeyValueStore store;
        const auto result = gamesim::PlaySession(store, *load.scenario);
        EXPECT_TRUE(result->report->Breaches().empty())
            << file.filename() << ": " << (result->report->Breaches().empty() ? "" : result->report->Breaches()[0]);
        for (const auto& r : result->trace.Records()) {
            if (r.kind != "log") continue;
            EXPECT_EQ(r.fields.value("text", "").find("could not be done"), std::string::npos)
                << file.filename() << ": " << r.fields.value("text", "");
        }
        ++played;
    }
    // Without a floor on the count, an empty list of files would pass with nothing checked.
    EXPECT_GE(played, 6);
}

TEST(ShippedScenarios, AFirstSessionRefusesTheEarlyInterstitialAndNeverTriesAppOpen) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, Shipped("first_session"));
    const auto& report = *result->report;
    EXPECT_EQ(report.SessionCount(), 1);
    EXPECT_EQ(report.AppOpenAttempts(), 0);
    EXPECT_EQ(Refusals(report, "interstitial", "mainmenu_play", "Interval"), 1) << "the play button is pressed within 10 s";
    // The time is optional and is dereferenced next, so its absence has to stop the test.
    ASSERT_TRUE(report.CoverClosedAtGame());
    EXPECT_NEAR(*report.CoverClosedAtGame(), 4.5, 0.02);
}

TEST(ShippedScenarios, AReturningPlayerWithNoAppOpenFillTriesSixteenTimes) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, Shipped("returning_player"));
    const auto& report = *result->report;
    // The store starts empty, so a fourth session can come only from the scenario.
    EXPECT_EQ(report.SessionCount(), 4);
    EXPECT_EQ(report.AppOpenAttempts(), 16);
    EXPECT_EQ(report.AppOpenShown(), 0);
    // In the trace: each attempt asks the SDK whether an app-open ad is ready, a quarter of a
    // real second apart, and none is shown.
    std::vector<double> asked;
    for (const auto& r : result->trace.Records()) {
        // The order of the conditions matters: the arguments are indexed only once the kind and
        // the call have matched, since other records may have none.
        if (r.kind == "sdk" && r.fields.value("call", "") == "IsAdReady" && r.fields["args"][0] == "app_open") asked.push_back(r.rt);
        EXPECT_FALSE(r.kind == "sdk" && r.fields.value("call", "") == "ShowAd" && r.fields["args"][0] == "app_open");
    }
    // Sixteen is asserted rather than expected because front and back need a vector that is not
    // empty.
    ASSERT_EQ(asked.size(), 16u);
    // Sixteen attempts have fifteen gaps between them, so first and last lie 15 * 0.25 = 3.75 s
    // apart.
    EXPECT_NEAR(asked.back() - asked.front(), 15 * 0.25, 0.02);
    // The play button after the start-up gate: the interstitial shows and its impression is named.
    EXPECT_EQ(CountRecords(result->trace, "analytics", "name", "inter_mainmenu_play"), 1u);
}

TEST(ShippedScenarios, OfflineRewardedRequestsAreRefusedForNoInternet) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, Shipped("offline"));
    EXPECT_GE(Refusals(*result->report, "rewarded", "chest_unlock", "no internet"), 1);
    EXPECT_TRUE(Logged(result->trace, "Fetch failed for unknown reason"));
}

TEST(ShippedScenarios, AThrottledFetchStillInitialisesTheBannersWithTheFixedChains) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, Shipped("remote_config_throttled"));
    EXPECT_TRUE(Logged(result->trace, "Fetch throttled until "));
    bool fixedAdaptive = false;
    for (const auto& r : result->trace.Records()) {
        // The arguments are searched as dumped text, so the id is found wherever it sits among
        // them.
        if (r.kind == "sdk" && r.fields.value("sdk", "") == "banner" &&
            r.fields["args"].dump().find("ca-app-pub-6619047352801736/3048576120") != std::string::npos) {
            fixedAdaptive = true;
        }
        // This looks at the fields of every record and not just the banner calls, so the fetched
        // id may not turn up in a log line either.
        EXPECT_EQ(r.fields.dump().find("unit-a"), std::string::npos) << "the fetched chain never reaches the banners";
    }
    EXPECT_TRUE(fixedAdaptive);
}

TEST(ShippedScenarios, NoFillRefusesForNothingLoadedAndKeepsRetrying) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, Shipped("no_fill"));
    // The waits up to 128 s add up to 254 s, which fits in the 300 s session. The count below
    // takes in LoadAd calls for every format, not interstitials alone.
    EXPECT_GE(Refusals(*result->report, "interstitial", "setting_close", "Unloaded"), 1);
    // 2, 4, 8, ... 128 s apart: a five-minute session sees several interstitial loads.
    EXPECT_GE(CountRecords(result->trace, "sdk", "call", "LoadAd"), 6u);
}

TEST(ShippedScenarios, TheSameScenarioSeedAndStoreGiveTheSameTraceByteForByte) {
    // Two stores are needed because a run leaves its state behind: on a shared one the second run
    // would be a later app start and its trace could differ.
    engine::MemoryKeyValueStore first, second;
    const auto a = gamesim::PlaySession(first, Shipped("long_session"));
    const auto b = gamesim::PlaySession(second, Shipped("long_session"));
    EXPECT_EQ(JsonLines(a->trace), JsonLines(b->trace));
}

TEST(ShippedScenarios, ConsecutiveRunsOnOneStoreAreConsecutiveAppStarts) {
    engine::MemoryKeyValueStore store;
    const auto first = gamesim::PlaySession(store, sim::DefaultScenario());
    EXPECT_EQ(first->report->SessionCount(), 1);
    EXPECT_EQ(first->report->AppOpenAttempts(), 0);
    // The second run starts from a new store filled from the first one's snapshot, so only what
    // the snapshot carries links the two sessions.
    engine::MemoryKeyValueStore restarted(store.SavedSnapshot());
    const auto second = gamesim::PlaySession(restarted, sim::DefaultScenario());
    EXPECT_EQ(second->report->SessionCount(), 2);
    EXPECT_GE(second->report->AppOpenAttempts(), 1);
    EXPECT_TRUE(second->report->Breaches().empty());
}

TEST(ShippedScenarios, AConfiguredSdkKeyReachesTheSdkAndNeverTheTrace) {
    auto load = sim::ParseScenario(R"({"duration": 20, "mediation": {"sdk_key": "key-from-config-0123"}})", "key.json");
    ASSERT_TRUE(load) << load.error;
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, *load.scenario);
    // The whole serialised trace is searched, so the key may not slip out through a log line or
    // another call's arguments.
    EXPECT_EQ(JsonLines(result->trace).find("key-from-config-0123"), std::string::npos);
    bool keyHandedOver = false;
    for (const auto& r : result->trace.Records()) {
        if (r.kind == "sdk" && r.fields.value("call", "") == "SetSdkKey") keyHandedOver = true;
    }
    // The search above would also pass if the key had never been handed over, so the call itself
    // must be on record.
    EXPECT_TRUE(keyHandedOver);
}

TEST(ShippedScenarios, TheBannersGetTheFixedChainsWhateverTheFetchBrings) {
    struct Case {
        const char* answer;
        bool fetchedValuesActive;
    };
    // The two answers cover both sides: with success the fetched values are activated and the
    // banners must still not use them, with throttled nothing is activated.
    const Case cases[] = {{"success", true}, {"throttled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Inside the raw strings \n stays a backslash and an n, which the JSON parser then turns
        // into the line break between two ids.
        auto load = sim::ParseScenario(std::string(R"({"duration": 60, "remote_config": {"answer": ")") + c.answer +
                                           R"(", "values": {"admobAdaptiveBannerIdChain": "unit-a\nunit-b",
                                                "admobCollapsibleBannerIdChain": "unit-c\nunit-d"}},
                                            "actions": [{"at": 12, "tap": "mainmenu_play"}]})",
                                       "chains.json");
        ASSERT_TRUE(load) << load.error;
        engine::MemoryKeyValueStore store;
        const auto result = gamesim::PlaySession(store, *load.scenario);
        EXPECT_EQ(CountRecords(result->trace, "sdk", "call", "Activate") > 0, c.fetchedValuesActive);
        bool fixedAdaptive = false;
        for (const auto& r : result->trace.Records()) {
            if (r.kind != "sdk" || r.fields.value("sdk", "") != "banner") continue;
            const std::string args = r.fields["args"].dump();
            if (args.find("ca-app-pub-6619047352801736/3048576120") != std::string::npos) fixedAdaptive = true;
            // Each id is looked for on its own, so the check does not depend on how a chain is
            // split or escaped.
            for (const char* fetched : {"unit-a", "unit-b", "unit-c", "unit-d"}) {
                EXPECT_EQ(args.find(fetched), std::string::npos) << "a fetched chain reached the banners: " << args;
            }
        }
        // If no banner call had been recorded the loop would have found nothing wrong, so the
        // fixed id must have been seen at least once.
        EXPECT_TRUE(fixedAdaptive);
    }
}
