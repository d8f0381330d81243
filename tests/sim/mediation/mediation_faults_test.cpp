// The simulated mediation SDK's faults: each does what docs/scenario.md says of it, once where it
// says once; and their draws come from a stream of their own, so that a fault never moves
// what the policy draws (fills, networks, revenues, how long an ad stays open).
#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "support/engine_fixture.h"

using sdk::FullScreenFormat;
using Kind = sim::MediationRecord::Kind;

namespace {

constexpr const char* kUnit = "unit-1";

// Every notice the listener hears, with the real time and the revenue of the ad it is about.
class Heard : public sdk::FullScreenAdListener {
public:
    explicit Heard(const engine::Engine& e) : engine_(e) {}
    void OnAdLoaded(const std::string&, const sdk::AdInfo& info) override { Note("loaded", info.revenue); }
    void OnAdDisplayed(const std::string&, const sdk::AdInfo& info) override { Note("displayed", info.revenue); }
    void OnAdHidden(const std::string&, const sdk::AdInfo& info) override { Note("hidden", info.revenue); }
    void OnAdReceivedReward(const std::string&, const sdk::AdReward&, const sdk::AdInfo& info) override {
        Note("reward", info.revenue);
    }
    void OnAdRevenuePaid(const std::string&, const std::optional<sdk::AdInfo>& info) override {
        Note("paid", info ? info->revenue : -1.0);
    }

    struct Notice {
        std::string name;
        double at;
        double revenue;
    };
    std::vector<Notice> notices;

    std::vector<Notice> Named(const std::string& name) const {
        std::vector<Notice> found;
        for (const auto& n : notices) {
            if (n.name == name) found.push_back(n);
        }
        return found;
    }

private:
    void Note(const std::string& name, double revenue) { notices.push_back({name, engine_.GetClock().RealTime(), revenue}); }
    const engine::Engine& engine_;
};

class MediationFaultsTest : public EngineTest {
protected:
    MediationFaultsTest() { sim.AddAdListener(FullScreenFormat::Rewarded, &heard); }

    void Start(sim::MediationFaults faults) {
        sim::MediationPolicy policy;
        policy.rewardRate = 1.0;
        policy.rewarded.openSecondsMin = policy.rewarded.openSecondsMax = 6.0;
        policy.faults = faults;
        sim.SetPolicy(policy);
        sim.InitializeSdk();
        Advance(1.1);
    }
    // One rewarded ad loaded and shown, and its notices heard to the end.
    void LoadAndShow() {
        sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
        Advance(3.0);
        sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
        Advance(10.0);
    }
    size_t Faults(const std::string& name) const {
        const auto& r = sim.Records();
        return std::count_if(r.begin(), r.end(), [&](const auto& x) { return x.kind == Kind::Fault && x.name == name; });
    }

    sim::SimMediationSdk sim;
    Heard heard{E()};
};

}  // namespace

// "A notice comes again up to half a second later (the reward has duplicate_reward of its own)."
TEST_F(MediationFaultsTest, ADuplicateNoticeComesOnceMoreWithinHalfASecondButNeverTheReward) {
    sim::MediationFaults faults;
    faults.duplicate_notice = 1.0;
    Start(faults);
    LoadAndShow();
    for (const char* name : {"loaded", "displayed", "paid", "hidden"}) {
        const auto twice = heard.Named(name);
        ASSERT_EQ(twice.size(), 2u) << name;
        EXPECT_GT(twice[1].at, twice[0].at) << name;
        EXPECT_LE(twice[1].at - twice[0].at, 0.5 + 1.0 / 60) << name << ": within half a second, to the frame";
        EXPECT_EQ(twice[1].revenue, twice[0].revenue) << name << ": about the same ad";
    }
    EXPECT_EQ(heard.Named("reward").size(), 1u);
    EXPECT_EQ(Faults("duplicate_notice"), 4u);
}

// "After a load's answer, an ad nobody asked for is loaded and announced."
TEST_F(MediationFaultsTest, AnUnsolicitedLoadComesOnceAfterTheAnswerAndIsTheAdThenReady) {
    sim::MediationFaults faults;
    faults.unsolicited_load = 1.0;
    Start(faults);
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    Advance(15.0);  // the answer within 2 s, the ad nobody asked for 1 to 10 s after it
    const auto loaded = heard.Named("loaded");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_GE(loaded[1].at - loaded[0].at, 1.0 - 1.0 / 60);
    EXPECT_NE(loaded[1].revenue, loaded[0].revenue) << "another ad";
    EXPECT_EQ(Faults("unsolicited_load"), 1u);
    EXPECT_EQ(sim.Calls("LoadAd").size(), 1u);
    ASSERT_TRUE(sim.IsAdReady(FullScreenFormat::Rewarded, kUnit));
    sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
    Advance(1.0);
    ASSERT_FALSE(heard.Named("displayed").empty());
    EXPECT_EQ(heard.Named("displayed")[0].revenue, loaded[1].revenue) << "the unasked ad is the one shown";
}

// "While an ad shows, a notice (displayed, paid, hidden or reward) about the ad shown before it."
TEST_F(MediationFaultsTest, AStaleNoticeComesOnceWhileTheNextAdShowsAndIsAboutTheOneBefore) {
    sim::MediationFaults faults;
    faults.stale_notice = 1.0;
    Start(faults);
    LoadAndShow();
    const double first = heard.Named("displayed").at(0).revenue;
    EXPECT_EQ(Faults("stale_notice"), 0u) << "nothing was shown before the first";
    heard.notices.clear();
    LoadAndShow();
    const double second = heard.Named("displayed").at(0).revenue;
    const double shown = heard.Named("displayed").at(0).at, hidden = heard.Named("hidden").back().at;
    std::vector<Heard::Notice> stale;
    for (const auto& n : heard.notices) {
        if (n.revenue == first) stale.push_back(n);
    }
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_NE(stale[0].name, "loaded");
    EXPECT_GE(stale[0].at, shown);
    EXPECT_LT(stale[0].at, hidden) << "while the second ad is on screen";
    EXPECT_EQ(Faults("stale_notice"), 1u);
    EXPECT_NE(first, second);
}

namespace {

// A client that keeps to its timetable whatever it hears: every 20 s it loads a rewarded ad
// and an interstitial and shows each a few seconds later, for ten minutes. Every load fills,
// so each show finds an ad, with or without one nobody asked for beside it.
std::vector<sim::MediationRecord> PlayTimetable(const sim::MediationFaults& faults) {
    engine::MemoryKeyValueStore store;
    engine::Engine engine(store);
    sim::SimMediationSdk sim;
    sim::MediationPolicy policy;
    policy.seed = 11;
    policy.networks = {"NetworkA", "NetworkB", "NetworkC"};
    policy.rewarded.openSecondsMin = policy.interstitial.openSecondsMin = 2.0;
    policy.rewarded.openSecondsMax = policy.interstitial.openSecondsMax = 6.0;
    policy.interstitial.displayFailureRate = 0.2;
    policy.rewardRate = 0.7;
    policy.faults = faults;
    sim.SetPolicy(policy);
    sim.InitializeSdk();
    engine.Advance(2.0);
    for (int round = 0; round < 30; ++round) {
        sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
        sim.LoadAd(FullScreenFormat::Interstitial, kUnit);
        engine.Advance(3.0);
        sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
        engine.Advance(8.0);
        sim.ShowAd(FullScreenFormat::Interstitial, kUnit, std::nullopt, std::nullopt);
        engine.Advance(9.0);
    }
    return sim.Records();
}

// What the policy drew, as the records show it: every load's answer (when, filled or not,
// the network and the revenue), and when each show ended (its hidden notice, or the fault
// that stood in for it).
std::vector<std::string> PolicyDraws(const std::vector<sim::MediationRecord>& records) {
    std::vector<std::string> draws;
    for (const auto& r : records) {
        const bool answer = r.kind == Kind::Notice && r.fault.empty() && (r.name == "OnAdLoaded" || r.name == "OnAdLoadFailed");
        const bool ended = (r.kind == Kind::Notice && r.fault.empty() && r.name == "OnAdHidden") ||
                           (r.kind == Kind::Fault && (r.name == "missing_hidden" || r.name == "display_failure_after_shown"));
        if (!answer && !ended) continue;
        std::string line = std::to_string(r.frame) + (ended ? " ended" : " " + r.name);
        for (size_t i = 0; answer && i < r.args.size(); ++i) line += " " + r.args[i];
        draws.push_back(line);
    }
    return draws;
}

}  // namespace

// Each fault on its own at a rate that fires often: the policy's draws stay those of the run
// without faults, and the fault is injected.
TEST(MediationFaultDraws, AFaultOnMovesNoneOfThePolicysDraws) {
    const auto plain = PolicyDraws(PlayTimetable({}));
    ASSERT_GE(plain.size(), 90u);
    for (const std::string& name : sim::MediationFaults::RateNames()) {
        SCOPED_TRACE(name);
        sim::MediationFaults faults;
        *faults.Rate(name) = 0.5;
        const auto records = PlayTimetable(faults);
        EXPECT_EQ(PolicyDraws(records), plain);
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.kind == Kind::Fault && r.name == name; }));
    }
}

// Pinned: what seed 11 draws for every fault at once over the timetable. These numbers change
// whenever a draw is added, moved to another stream or made in another order; update them only
// with a change that means to do that, and say so.
TEST(MediationFaultDraws, WithEveryFaultOnTheSeedGivesTheSameFaultsAndRevenue) {
    sim::MediationFaults faults;
    for (const std::string& name : sim::MediationFaults::RateNames()) *faults.Rate(name) = 0.3;
    const auto records = PlayTimetable(faults);
    std::map<std::string, int> injected;
    double revenue = 0.0;  // what the genuine paid notices say
    for (const auto& r : records) {
        if (r.kind == Kind::Fault) ++injected[r.name];
        if (r.kind == Kind::Notice && r.fault.empty() && r.name == "OnAdRevenuePaid") revenue += std::stod(r.args.at(3));
    }
    const std::map<std::string, int> pinned = {
        {"display_failure_after_shown", 10}, {"duplicate_notice", 51}, {"duplicate_reward", 3},
        {"late_revenue", 15},                {"missing_hidden", 14},   {"revenue_without_info", 15},
        {"reward_after_hidden", 4},          {"stale_notice", 9},      {"unsolicited_load", 18},
    };
    EXPECT_EQ(injected, pinned);
    EXPECT_NEAR(revenue, 0.22475057226106668, 1e-15) << std::setprecision(17) << revenue;
}
