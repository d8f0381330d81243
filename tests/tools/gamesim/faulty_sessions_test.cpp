// Sessions against misbehaving SDKs: each fault on its own, against the format it concerns,
// with the invariant the game must keep; then a sweep of seeded short sessions with random
// fault mixes, in which every session check must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"

namespace {

using Json = nlohmann::json;

// A short session that asks the format for ads again and again.
Json SessionFor(const std::string& format) {
    Json s = Json::parse(R"({
      "seed": 5, "duration": 150,
      "remote_config": {"values": {"interstitialAd_Interval": 8, "interstitialAdRewarded_Interval": 8}},
      "mediation": {"interstitial": {"open_seconds": [3, 6]}, "rewarded": {"open_seconds": [4, 8]},
                    "app_open": {"open_seconds": [2, 4]}},
      "banner": {"refresh": 15}
    })");
    Json actions = Json::array();
    auto tap = [&](double at, const std::string& target) { actions.push_back({{"at", at}, {"tap", target}}); };
    // Within the first 10 s the play button's interstitial is refused, so only the
    // interstitial session shows one there.
    tap(format == "interstitial" ? 11 : 9, "mainmenu_play");
    if (format == "interstitial") {
        for (double t = 25; t < 140; t += 15) {
            tap(t, "open:pause");
            tap(t + 1, "setting_close");
        }
    } else if (format == "rewarded") {
        tap(20, "open:inventory");
        tap(22, "intentory_sell_all");
        tap(40, "open:chest");
        tap(42, "chest_unlock");
        tap(70, "open:skins");
        tap(72, "unlock_skin:skin_knight");
        tap(100, "unlock_skin:skin_pirate");
    } else {  // app-open: at start-up, and each time the app comes back
        s["device"]["earlier_sessions"] = 2;
        for (double t = 30; t < 140; t += 20) actions.push_back({{"at", t}, {"pause", 3}});
    }
    s["actions"] = actions;
    return s;
}

sim::Scenario Read(const Json& json) {
    const auto load = sim::ParseScenario(json.dump(), "test.json");
    if (!load) ADD_FAILURE() << load.error;
    return load ? *load.scenario : sim::Scenario{};
}

std::unique_ptr<gamesim::SessionResult> Play(const Json& json) {
    engine::MemoryKeyValueStore store;
    return gamesim::PlaySession(store, Read(json));
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    return text;
}

// How often the SDK injected `fault` about `format` (any format for start-up faults).
int Injected(const sim::Trace& trace, const std::string& sdk, const std::string& fault, const std::string& format) {
    int count = 0;
    for (const auto& r : trace.Records()) {
        if (r.kind != "fault" || r.fields.value("sdk", "") != sdk || r.fields.value("fault", "") != fault) continue;
        const auto& args = r.fields["args"];
        if (sdk == "banner" || format.empty() || (!args.empty() && args[0] == format)) ++count;
    }
    return count;
}

// What one format's shown ads came to, counted from the trace.
struct Shows {
    int shown = 0;      // shows asked of the SDK
    int displayed = 0;  // genuine displayed notices
    int closedEvents = 0;  // the hub's closed event of the format
    int paid = 0;       // "ad_paid" events of the format
};

Shows CountShows(const sim::Trace& trace, const std::string& format) {
    const std::string closed = format == "interstitial" ? "OnInterstitialAdClosed"
                               : format == "rewarded"   ? "OnRewardedAdClosed"
                                                        : "OnAppOpenAdClosed";
    Shows s;
    for (const auto& r : trace.Records()) {
        const auto& f = r.fields;
        if (r.kind == "sdk" && f.value("sdk", "") == "mediation" && !f["args"].empty() && f["args"][0] == format) {
            if (f.value("call", "") == "ShowAd") ++s.shown;
            if (f.value("call", "") == "OnAdDisplayed" && !f.contains("fault")) ++s.displayed;
        }
        if (r.kind == "hub" && f.value("event", "") == closed) ++s.closedEvents;
        if (r.kind == "analytics" && f.value("name", "") == "ad_paid") {
            for (const auto& p : f["params"]) {
                if (p[0] == "ad_format" && p[2] == format) ++s.paid;
            }
        }
    }
    return s;
}

struct FaultCase {
    std::string sdk;     // "mediation" or "banner"
    std::string fault;   // as a scenario file names it
    std::string format;  // the format the session exercises
    std::string breach;  // the breach the session must report ("" when every check holds)
    // Repeats and notices about an earlier ad change nothing: each show ends once (one closed
    // event on the hub) and is paid for once.
    bool oncePerShow = false;
};

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
    return info.param.sdk + "_" + info.param.fault + "_" + info.param.format;
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    for (const std::string format : {"interstitial", "rewarded", "app_open"}) {
        for (const std::string fault : {"duplicate_notice", "late_revenue", "revenue_without_info", "stale_notice",
                                        "unsolicited_load", "display_failure_after_shown", "missing_hidden"}) {
            // An ad without its hidden notice is taken as closed when the app comes back from it.
            const std::string breach;
            const bool repeats = fault == "duplicate_notice" || fault == "stale_notice";
            cases.push_back({"mediation", fault, format, breach, repeats});
        }
    }
    cases.push_back({"mediation", "reward_after_hidden", "rewarded", ""});
    cases.push_back({"mediation", "duplicate_reward", "rewarded", ""});
    for (const std::string fault : {"duplicate_notice", "stale_notice", "unsolicited_load", "paid_without_view"}) {
        cases.push_back({"banner", fault, "interstitial", ""});
    }
    return cases;
}

class FaultTable : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTable, TheFaultIsInjectedAndTheSessionKeepsItsInvariant) {
    const FaultCase& c = GetParam();
    Json scenario = SessionFor(c.format);
    // Every eligible notice or show, but a repeat only every other time: repeating everything
    // would pair each duplicate lock with a duplicate release.
    scenario[c.sdk]["faults"][c.fault] = c.fault == "duplicate_notice" ? 0.5 : 1.0;
    const auto result = Play(scenario);
    EXPECT_GE(Injected(result->trace, c.sdk, c.fault, c.sdk == "mediation" ? c.format : ""), 1);

    const auto& breaches = result->report->Breaches();
    if (c.breach.empty()) {
        EXPECT_TRUE(breaches.empty()) << Joined(breaches);
    } else {
        ASSERT_EQ(breaches.size(), 1u) << Joined(breaches);
        EXPECT_NE(breaches[0].find(c.breach), std::string::npos) << breaches[0];
    }
    if (c.oncePerShow) {
        const Shows s = CountShows(result->trace, c.format);
        EXPECT_GE(s.shown, 1);
        EXPECT_LE(s.closedEvents, s.shown);
        EXPECT_LE(s.paid, s.displayed);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFaultOnItsFormat, FaultTable, testing::ValuesIn(FaultCases()), CaseName);

TEST(FaultySessions, NoticesFromTheSdkThreadAreMarkedAndReplayByteForByte) {
    Json scenario = SessionFor("rewarded");
    scenario["mediation"]["faults"]["off_main_thread"] = true;
    scenario["mediation"]["faults"]["duplicate_notice"] = 0.3;
    const auto first = Play(scenario);
    const auto second = Play(scenario);
    std::ostringstream a, b;
    first->trace.WriteJsonLines(a);
    second->trace.WriteJsonLines(b);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_TRUE(first->report->Breaches().empty()) << Joined(first->report->Breaches());

    int fromSdk = 0;
    for (const auto& r : first->trace.Records()) {
        if (r.kind != "sdk" || r.fields.value("sdk", "") != "mediation") continue;
        const std::string call = r.fields.value("call", "");
        if (call.rfind("OnAd", 0) == 0) {
            EXPECT_EQ(r.fields.value("thread", ""), "sdk") << r.ToJson().dump();
            ++fromSdk;
        }
        EXPECT_EQ(r.fields.contains("thread"), call.rfind("On", 0) == 0 || call.rfind("App", 0) == 0) << call;
    }
    EXPECT_GE(fromSdk, 10);
}

TEST(FaultySessions, FaultsAtZeroLeaveTheSessionAsWithoutThem) {
    Json plain = SessionFor("rewarded");
    Json zero = plain;
    for (const auto& name : sim::MediationFaults::RateNames()) zero["mediation"]["faults"][name] = 0;
    for (const auto& name : sim::SimBannerFaults::RateNames()) zero["banner"]["faults"][name] = 0;
    std::ostringstream a, b;
    Play(plain)->trace.WriteJsonLines(a);
    Play(zero)->trace.WriteJsonLines(b);
    EXPECT_EQ(a.str(), b.str()) << "faults draw from streams of their own";
}

TEST(FaultySessions, AMediationStartThatNeverCompletesLeavesEveryPlacementGoingOn) {
    Json scenario = SessionFor("interstitial");
    scenario["mediation"]["faults"]["init_never_completes"] = true;
    scenario["banner"]["faults"]["init_never_completes"] = true;
    const auto result = Play(scenario);
    EXPECT_EQ(Injected(result->trace, "mediation", "init_never_completes", ""), 1);
    EXPECT_TRUE(result->report->Breaches().empty()) << Joined(result->report->Breaches());
    for (const auto& r : result->trace.Records()) {
        EXPECT_FALSE(r.kind == "sdk" && r.fields.value("call", "") == "LoadAd") << "no ad is asked of an SDK that never started";
    }
}

// A few hundred short sessions, each with its own seed and a random mix of every fault.
TEST(FaultySessions, EveryCheckHoldsAcrossSeededSessionsWithRandomFaultMixes) {
    constexpr int kSessions = 200;
    std::mt19937_64 random(20261224);
    auto rate = [&] { return (random() % 4 == 0) ? 0.0 : static_cast<double>(random() % 101) / 100.0; };
    const std::vector<std::string> formats = {"interstitial", "rewarded", "app_open"};
    for (int i = 0; i < kSessions; ++i) {
        Json scenario = SessionFor(formats[i % formats.size()]);
        scenario["seed"] = 1000 + i;
        scenario["duration"] = 60;
        Json actions = Json::array();  // only what a 60-second session reaches
        for (const auto& action : scenario["actions"]) {
            if (action.value("at", 0.0) < 60.0) actions.push_back(action);
        }
        scenario["actions"] = actions;
        for (const std::string fault : {"duplicate_notice", "late_revenue", "reward_after_hidden", "duplicate_reward",
                                        "revenue_without_info", "stale_notice", "unsolicited_load",
                                        "display_failure_after_shown", "missing_hidden"}) {
            scenario["mediation"]["faults"][fault] = rate();
        }
        scenario["mediation"]["faults"]["off_main_thread"] = random() % 2 == 0;
        for (const std::string fault : {"duplicate_notice", "stale_notice", "unsolicited_load", "paid_without_view"}) {
            scenario["banner"]["faults"][fault] = rate();
        }
        const auto result = Play(scenario);
        ASSERT_TRUE(result->report->Breaches().empty())
            << "session " << i << ": " << scenario.dump() << Joined(result->report->Breaches());
    }
}

}  // namespace
