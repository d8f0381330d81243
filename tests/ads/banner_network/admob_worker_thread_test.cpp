// Banner notices that come from the network's own thread, as on a phone: the manager's state
// stays on the main loop, paid impressions reach analytics from that thread. These run under
// ThreadSanitizer too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "admob_test.h"

using engine::LogLevel;

namespace {

// All that one session leaves behind, as text, so that two sessions can be compared entry by entry
// and a difference shows up in the list where it began.
struct SessionRecord {
    std::vector<std::string> calls;
    std::vector<std::string> notices;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
};

class AdMobSessionTest : public AdMobTest {
protected:
    // A session as the facade runs it, with the network answering by policy: start, hand the
    // chains over, ask for the collapsible banner now and then, switch the banner off and on.
    SessionRecord PlaySession(sim::SimBannerNetworkSdk& banners, uint64_t seed) {
        sim::SimBannerPolicy policy;
        policy.fillRate = 0.6;
        policy.refreshSeconds = 25.0;
        policy.minCollapseSeconds = 1.0;
        policy.maxCollapseSeconds = 6.0;
        // The policy goes in before the manager starts, because it also answers the
        // initialization: nothing here calls CompleteInitialization, and the loop below just runs
        // frames until the posted step has landed.
        banners.UsePolicy(policy, seed);
        const size_t eventsBefore = analytics.EventNames().size();  // the analytics service outlives a restart
        sdk::SdkRegistry::Current().bannerNetwork = &banners;
        MakeAnalyticsReady();

        AdMobAdsManager& manager = Manager();
        manager.Initialize();
        while (!manager.Initialized()) Frames(1);
        manager.LoadBanner({"adA", "adB", "adC"}, {"colA", "colB"}, 1.0f);
        for (int second = 1; second <= 240; ++second) {
            Advance(1.0);
            if (second % 7 == 0) manager.ShowCollapsibleBannerExternal();
            // The banner is switched off at seconds 30, 90, 150 and 210 and on again 15 s later,
            // so refreshes and loads also fall into hidden periods.
            if (second % 60 == 30) manager.SetBannerAdVisibility(false);
            if (second % 60 == 45) manager.SetBannerAdVisibility(true);
            EXPECT_LE(banners.LiveViews().size(), 2u) << "at most one view of each kind";
        }
        Frames(1);  // what the last frame posted runs
        const auto events = analytics.EventNames();
        // The events are cut at eventsBefore, while the log is copied whole.
        SessionRecord record{banners.CallTexts(), banners.NoticeTexts(),
                             std::vector<std::string>(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end()),
                             logs->Texts()};
        for (const auto& notice : banners.Notices()) EXPECT_EQ(notice.thread, banners.WorkerThreadId()) << notice.Text();
        return record;
    }
};

TEST_F(AdMobSessionTest, APolicySessionFromTheWorkerThreadIsReproducible) {
    const SessionRecord first = PlaySession(network, 2027);

    // Counts the entries that start with the prefix. "loaded" does not match "load_failed", so the
    // two kinds of notice stay apart.
    const auto count = [](const std::vector<std::string>& list, const std::string& prefix) {
        return std::count_if(list.begin(), list.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    };
    EXPECT_GT(count(first.notices, "load_failed"), 0);
    EXPECT_GT(count(first.notices, "closed"), 0) << "the player collapsed the collapsible banner";
    EXPECT_GT(count(first.notices, "paid"), 0);
    EXPECT_EQ(count(first.events, "ad_paid"), count(first.notices, "paid"));
    EXPECT_EQ(count(first.events, "ad_impr"), count(first.notices, "paid"));
    // Balances the views created against their traces: an adaptive view shows up as one reported
    // banner height, a collapsible view as one "TRY to load" line. A view created by some other
    // path would upset the sum.
    EXPECT_EQ(static_cast<size_t>(count(first.calls, "create")),
              resizes.size() + static_cast<size_t>(count(first.logLines, "TRY to load collapsible banner: ")));
    // Each loaded notice must end in one of the two log lines, so none was lost between the worker
    // thread and the main loop.
    EXPECT_EQ(logs->Count("Admob Banner Ad Loaded") + logs->Count("admob collapsible banner loaded"),
              static_cast<size_t>(count(first.notices, "loaded")));

    RestartGame();
    // A second network object starts with its own call list, notices and view numbers. Reusing the
    // first would leave the old entries in front and the comparison would fail.
    sim::SimBannerNetworkSdk again;
    AdsEventManager::OnBannerResized().Subscribe(
        AdsEventManager::HeightCallback::FromCallable(this, [this](float height) { resizes.push_back(height); }));
    const SessionRecord second = PlaySession(again, 2027);
    EXPECT_EQ(second.calls, first.calls);
    EXPECT_EQ(second.notices, first.notices);
    EXPECT_EQ(second.events, first.events);
    EXPECT_EQ(second.logLines, first.logLines);
    // The manager's teardown still calls the network to destroy its views. `again` is a local and
    // would go before the fixture's destructor resets the engine.
    engine.reset();  // before `again` goes
}

TEST_F(AdMobTest, NoticesRacingTheMainLoopStillReachTheManagerOnTheMainThread) {
    MakeAnalyticsReady();
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA", "adB"}, {"colA"}, 0.25f);
    WaitForCollapsibleRequest();
    // Switched only after the set-up, whose helpers count on a notice having been delivered by the
    // time the call returns.
    network.SetNoticeThread(sim::BannerNoticeThread::WorkerUnsynchronised);

    for (int frame = 0; frame < 600; ++frame) {
        const int adaptive = Newest(BannerKind::Adaptive);
        const int collapsible = Newest(BannerKind::Collapsible);
        network.FirePaid(adaptive, 1000, "USD");
        if (network.View(adaptive)->pendingLoads > 0) {
            // Frames divisible by 3 complete the load and the others fail it, so successes and
            // retries both keep occurring during the race.
            if (frame % 3) {
                network.FailLoad(adaptive);
            } else {
                network.CompleteLoad(adaptive);
            }
        }
        if (collapsible && network.View(collapsible)->pendingLoads > 0) {
            network.CompleteLoad(collapsible);
        } else if (collapsible && frame % 20 == 0) {
            network.CloseFullScreen(collapsible);
        }
        manager.ShowCollapsibleBannerExternal();
        Frames(1);  // while the worker may still be delivering
    }
    // The order is needed: first the worker finishes delivering, then one more frame runs the
    // steps it posted last. Counting earlier could miss notices still on their way.
    network.WaitForNotices();
    Frames(1);

    size_t paid = 0;
    for (const auto& notice : network.Notices()) {
        EXPECT_EQ(notice.thread, network.WorkerThreadId());
        paid += notice.kind == sim::BannerNotice::Kind::Paid ? 1 : 0;
    }
    const auto events = analytics.EventNames();
    // Each paid notice gives two events. As one worker thread delivers them in turn, a pair is
    // never split by another, so even indices hold ad_paid and odd ones ad_impr.
    ASSERT_EQ(events.size(), 2 * paid);
    for (size_t i = 0; i < events.size(); i += 2) {
        EXPECT_EQ(events[i], "ad_paid");
        EXPECT_EQ(events[i + 1], "ad_impr");
    }
    EXPECT_GT(logs->Count("Admob Banner Ad Loaded"), 0u);
    EXPECT_LE(network.LiveViews().size(), 2u);
}

}  // namespace
