// The simulated banner network's faults: each does what docs/scenario.md says of it, once where it
// says once; and their draws come from a stream of their own, so that a fault never moves
// what the policy draws (fills, latencies, revenues, collapses, refresh rounds).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/banner_network/sim_banner_network_sdk.h"
#include "support/engine_fixture.h"

using sim::SimBannerFaults;
using sim::SimBannerNetworkSdk;
using sim::SimBannerPolicy;

namespace {

// Every notice a view's listener hears, with the real time it came at. Notices come from the
// network's worker, while the main thread waits.
class Heard : public sdk::BannerViewListener {
public:
    explicit Heard(const engine::Engine& e) : engine_(e) {}
    void OnLoaded() override { Add("loaded"); }
    void OnLoadFailed(const sdk::LoadError&) override { Add("load_failed"); }
    void OnFullScreenOpened() override { Add("opened"); }
    void OnFullScreenClosed() override { Add("closed"); }
    void OnPaid(const sdk::AdValue& value) override { Add("paid " + std::to_string(value.valueMicros)); }

    struct Notice {
        std::string what;
        double at;
    };
    std::vector<Notice> Notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& n : Notices()) names.push_back(n.what);
        return names;
    }

private:
    void Add(std::string what) {
        std::lock_guard lock(mutex_);
        notices_.push_back({std::move(what), engine_.GetClock().RealTime()});
    }
    const engine::Engine& engine_;
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
};

class BannerFaultsTest : public EngineTest {
protected:
    ~BannerFaultsTest() override {
        view.reset();
        engine.reset();
    }

    // Every load fills after 0.1 s; an impression counts after 1 s and pays 2500 micros.
    static SimBannerPolicy Policy(const SimBannerFaults& faults) {
        SimBannerPolicy policy;
        policy.fillRate = 1.0;
        policy.minLoadSeconds = policy.maxLoadSeconds = 0.1;
        policy.minRevenueMicros = policy.maxRevenueMicros = 2500;
        policy.faults = faults;
        return policy;
    }
    void Start(const SimBannerFaults& faults) {
        network.UsePolicy(Policy(faults), 3);
        view = network.CreateBannerView("unitA", {411, 51}, sdk::AdPosition::Bottom);
        view->SetListener(&heard);
    }
    size_t Faults(const std::string& fault) const {
        const auto notices = network.Notices();
        return std::count_if(notices.begin(), notices.end(), [&](const auto& n) { return n.fault == fault; });
    }

    SimBannerNetworkSdk network;
    Heard heard{E()};
    std::unique_ptr<sdk::BannerView> view;
};

}  // namespace

// "A notice comes again up to half a second later."
TEST_F(BannerFaultsTest, ADuplicateNoticeComesOnceMoreWithinHalfASecond) {
    SimBannerFaults faults;
    faults.duplicate_notice = 1.0;
    Start(faults);
    view->Load({});
    Advance(3.0);  // loaded at 0.1 s, paid at 1.1 s
    const auto notices = heard.Notices();
    ASSERT_EQ(heard.Names(), (std::vector<std::string>{"loaded", "loaded", "paid 2500", "paid 2500"}));
    for (size_t i = 0; i < notices.size(); i += 2) {
        EXPECT_GT(notices[i + 1].at, notices[i].at) << notices[i].what;
        EXPECT_LE(notices[i + 1].at - notices[i].at, 0.5 + 1.0 / 60) << notices[i].what << ": within half a second";
    }
    EXPECT_EQ(Faults("duplicate_notice"), 2u);
}

// "For a banner view, a notice comes again after the view's next one": one notice held comes
// again once, right after the next, and never after the ones that follow.
TEST_F(BannerFaultsTest, AStaleNoticeRepeatsOneNoticeOnceAfterTheViewsNextOne) {
    SimBannerFaults faults;
    faults.stale_notice = 1.0;
    Start(faults);
    view->Load({});
    Advance(0.5);
    ASSERT_EQ(heard.Names(), std::vector<std::string>{"loaded"});
    network.UsePolicy(Policy({}), 3);  // from here on no notice is held
    ASSERT_TRUE(network.FirePaid(network.LastView(), 100, "USD"));
    ASSERT_TRUE(network.FirePaid(network.LastView(), 200, "USD"));
    ASSERT_TRUE(network.FirePaid(network.LastView(), 300, "USD"));
    Advance(0.5);
    EXPECT_EQ(heard.Names(), (std::vector<std::string>{"loaded", "paid 100", "loaded", "paid 200", "paid 300"}));
    EXPECT_EQ(Faults("stale_notice"), 1u);
}

// "A banner ad that is off screen is paid for": once each time it goes off screen, and not
// when it is back on screen before the payment falls due.
TEST_F(BannerFaultsTest, AnAdOffScreenIsPaidForOnceAndNotWhenItIsBackInTime) {
    SimBannerFaults faults;
    faults.paid_without_view = 1.0;
    Start(faults);
    view->Load({});
    Advance(2.0);  // loaded at 0.1 s, its impression paid at 1.1 s
    view->Hide();
    Advance(0.5);
    view->Show();  // back on screen before the off-screen payment is due
    Advance(3.0);
    EXPECT_EQ(Faults("paid_without_view"), 0u);
    view->Hide();
    Advance(5.0);
    EXPECT_EQ(Faults("paid_without_view"), 1u);
    EXPECT_EQ(heard.Names(), (std::vector<std::string>{"loaded", "paid 2500", "paid 2500"}));
}

namespace {

// A client that keeps to its timetable whatever it hears: an adaptive and a collapsible view,
// each loaded every 20 s, the adaptive one hidden for a while every other round, for ten
// minutes.
std::vector<sim::BannerNotice> PlayTimetable(const SimBannerFaults& faults) {
    engine::MemoryKeyValueStore store;
    std::vector<sim::BannerNotice> notices;
    {
        engine::Engine engine(store);
        SimBannerNetworkSdk network;
        SimBannerPolicy policy;
        policy.fillRate = 0.7;
        policy.refreshSeconds = 7.0;
        policy.faults = faults;
        network.UsePolicy(policy, 11);
        auto adaptive = network.CreateBannerView("unitA", {411, 51}, sdk::AdPosition::Bottom);
        auto collapsible = network.CreateBannerView("unitB", {411, 51}, sdk::AdPosition::Bottom);
        for (int round = 0; round < 30; ++round) {
            adaptive->Load({});
            engine.Advance(5.0);
            collapsible->Load(sdk::AdRequest{}.AddExtra("collapsible", "bottom"));
            engine.Advance(5.0);
            if (round % 2) adaptive->Hide();
            engine.Advance(5.0);
            adaptive->Show();
            engine.Advance(5.0);
        }
        notices = network.Notices();
    }
    return notices;
}

// What the policy drew, as the notices show it: every genuine notice (which view, what, and
// for a payment how much).
std::vector<std::string> PolicyDraws(const std::vector<sim::BannerNotice>& notices) {
    std::vector<std::string> draws;
    for (const auto& n : notices) {
        if (n.fault.empty()) draws.push_back(n.Text());
    }
    return draws;
}

}  // namespace

// Each fault on its own at a rate that fires often: the genuine notices are those of the run
// without faults, and the fault is injected. An ad nobody asked for is left out: once served
// it is the view's ad like any other, paid for and refreshed on the view's own timer, so the
// rounds after it fall at other times.
TEST(BannerFaultDraws, AFaultOnMovesNoneOfThePolicysDraws) {
    const auto plain = PolicyDraws(PlayTimetable({}));
    ASSERT_GE(plain.size(), 100u);
    for (const std::string& name : SimBannerFaults::RateNames()) {
        if (name == "unsolicited_load") continue;
        SCOPED_TRACE(name);
        SimBannerFaults faults;
        *faults.Rate(name) = 0.5;
        const auto notices = PlayTimetable(faults);
        EXPECT_EQ(PolicyDraws(notices), plain);
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const auto& n) { return n.fault == name; }));
    }
}

// Pinned: what seed 11 draws for every fault at once over the timetable. These numbers change
// whenever a draw is added, moved to another stream or made in another order; update them only
// with a change that means to do that, and say so. (The policy draws through the standard
// library's distributions: these are the numbers of libstdc++.)
TEST(BannerFaultDraws, WithEveryFaultOnTheSeedGivesTheSameFaultsAndRevenue) {
    SimBannerFaults faults;
    for (const std::string& name : SimBannerFaults::RateNames()) *faults.Rate(name) = 0.3;
    std::map<std::string, int> injected;
    int64_t micros = 0;  // what the genuine paid notices say
    for (const auto& n : PlayTimetable(faults)) {
        if (!n.fault.empty()) ++injected[n.fault];
        if (n.fault.empty() && n.kind == sim::BannerNotice::Kind::Paid) micros += n.value.valueMicros;
    }
    const std::map<std::string, int> pinned = {
        {"duplicate_notice", 125}, {"paid_without_view", 3}, {"stale_notice", 127}, {"unsolicited_load", 18}};
    EXPECT_EQ(injected, pinned);
    EXPECT_EQ(micros, 233840);
}
