/*
 * Checks two ways in which a banner notice meets a changed world: its view has been replaced
 * before the posted step runs, or the analytics flag was cleared by a rejected duplicate. Load
 * notices take the main-loop route, so the tests stop between posting and running. Paid notices go
 * to analytics without a frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "admob_test.h"
#include "analytics/firebase_controller.h"

namespace {

// Steps posted by a view that is no longer current reach nothing.
TEST_F(AdMobTest, AStepPostedByAReplacedViewIsDroppedWithALogLine) {
    struct Case {
        const char* name;
        BannerKind kind;
        bool loaded;  // the stale notice: loaded, or load failed
    };
    const Case cases[] = {
        {"collapsible loaded", BannerKind::Collapsible, true},
        {"collapsible failed", BannerKind::Collapsible, false},
        {"adaptive loaded", BannerKind::Adaptive, true},
        {"adaptive failed", BannerKind::Adaptive, false},
    };
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    WaitForCollapsibleRequest();
    // The cases share one manager, so each starts from the view the previous one left as newest.
    // The drop line is therefore compared with a count taken just before the frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int stale = Newest(c.kind);
        ASSERT_TRUE(c.loaded ? network.CompleteLoad(stale) : network.FailLoad(stale));  // posted, not yet run
        if (c.kind == BannerKind::Collapsible) {
            manager.LoadCollapsibleBannerAd();  // the view is replaced before the step runs
        } else {
            manager.LoadAdaptiveBannerAd();
        }
        const int requests = network.LastView();
        const size_t dropped = logs->Count("Admob banner notice dropped: its banner view has been replaced");
        Frames(1);
        EXPECT_EQ(logs->Count("Admob banner notice dropped: its banner view has been replaced"), dropped + 1);
        if (c.kind == BannerKind::Collapsible) {
            EXPECT_FALSE(manager.ShowCollapsibleBannerExternal()) << "the new view has not loaded";
        }
        // The first back-off wait is 2 s, so 3 s is long enough for a wrongly handled failure to
        // show itself as a new view.
        Advance(3.0);
        EXPECT_EQ(network.LastView(), requests) << "a stale failure walks no chain";
    }
}

// The registered controller is alive and ready while a rejected duplicate goes.
TEST_F(AdMobTest, BannerRevenueReachesTheRegisteredControllerWhateverADuplicateDid) {
    MakeAnalyticsReady();
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    E().CreateObject("Second Analytics").AddComponent<FirebaseController>();  // rejected
    Frames(1);
    ASSERT_FALSE(FirebaseController::IsInstanceExisting()) << "the duplicate cleared the flag";

    network.SetNoticeThread(sim::BannerNoticeThread::WorkerUnsynchronised);
    network.FirePaid(Newest(BannerKind::Adaptive), 2500, "USD");
    // In this mode FirePaid may return before the worker has delivered, so the events can be read
    // only after the wait.
    network.WaitForNotices();
    EXPECT_EQ(analytics.EventNames(), (std::vector<std::string>{"ad_paid", "ad_impr"}));
}

}  // namespace
