// The manager's shell: creation, SDK start-up, remove-ads, paid impressions, teardown.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "admob_test.h"
#include "analytics/firebase_controller.h"

using engine::LogLevel;
using sdk::Parameter;

namespace {

// Pins the state before Initialize: both chains start at their first id, no height or banner is on
// offer, and the network has not been touched.
TEST_F(AdMobTest, ANewManagerHoldsTheBuiltInIdsAndCallsNothing) {
    AdMobAdsManager& manager = Manager();
    EXPECT_EQ(manager.idChainAdaptiveBanner.ids, std::vector<std::string>{"ca-app-pub-5081726354019283/6405918273"});
    EXPECT_EQ(manager.idChainCollapsibleBanner.ids, std::vector<std::string>{"ca-app-pub-5081726354019283/7520364198"});
    for (const AdmobIdChain* chain : {&manager.idChainAdaptiveBanner, &manager.idChainCollapsibleBanner}) {
        EXPECT_EQ(chain->currentIndex, 0);
        EXPECT_EQ(chain->reloadDelayed, 1.0f);
    }
    EXPECT_FALSE(manager.Initialized());
    // Starts as true so that the false expected below can only come from the call writing its out
    // parameter.
    bool ready = true;
    EXPECT_EQ(manager.GetAdaptiveBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(manager.ShowCollapsibleBannerExternal());
    // Ten seconds pass without Initialize, so a manager that started the SDK or a load by itself
    // would leave a call in the list.
    Advance(10.0);
    EXPECT_TRUE(network.Calls().empty());
}

// Start-up has two halves: the SDK completes on its own thread and posts a step, and the main loop
// runs that step in a later frame. The flag may only change in the second half.
TEST_F(AdMobTest, InitializedStaysFalseUntilThePostedStepHasRun) {
    AdMobAdsManager& manager = Manager();
    // Moves the clock off zero so that the times in the two log lines can be told apart from a
    // default value.
    Advance(1.5);
    manager.Initialize();
    EXPECT_EQ(network.CallTexts(), std::vector<std::string>{"initialize"});
    EXPECT_EQ(logs->Texts(LogLevel::Info).back(), "Admob SDK start: 1.5");

    ASSERT_TRUE(network.CompleteInitialization());
    ASSERT_EQ(network.Notices().size(), 1u);
    EXPECT_NE(network.Notices()[0].thread, std::this_thread::get_id()) << "the completion came from the SDK's thread";
    EXPECT_EQ(network.CallTexts().back(), "post");
    EXPECT_FALSE(manager.Initialized()) << "the completion has fired, its main-loop step has not run";

    // The time expected below is 1.5 s plus one frame of 1/60 s, 1.5166667. The remaining frames
    // of this half second must not log it again, hence the count of 1.
    Advance(0.5);
    EXPECT_TRUE(manager.Initialized());
    EXPECT_EQ(logs->Count("Admob SDK initialized: 1.5166667"), 1u) << "logged at the first frame after the completion";
    EXPECT_EQ(network.CallTexts(), (std::vector<std::string>{"initialize", "post"})) << "no banner is requested";
}

// Two failures in a row double the wait from 2 s to 4 s. A second start-up then brings the next
// wait back to 2 s instead of letting it go on from 4 s. The tolerance of 0.02 s leaves room for
// one frame of about 0.0167 s.
TEST_F(AdMobTest, TheSdkStartUpSetsTheBackOffBackToItsStart) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    EXPECT_NEAR(FailAndWaitForNext(BannerKind::Adaptive).wait, 2.0, 0.02);
    EXPECT_NEAR(FailAndWaitForNext(BannerKind::Adaptive).wait, 4.0, 0.02);

    manager.Initialize();
    network.CompleteInitialization();
    // The completion only posts its step; without this frame the back-off would not yet be reset
    // when the next failure comes.
    Frames(1);
    EXPECT_NEAR(FailAndWaitForNext(BannerKind::Adaptive).wait, 2.0, 0.02);
}

TEST_F(AdMobTest, RemovingAdsHidesTheAdaptiveBannerAndEndsBothCycles) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    const int adaptive = Newest(BannerKind::Adaptive);
    network.CompleteLoad(adaptive);
    Frames(1);
    network.Refresh(adaptive, false);  // a failure: the next adaptive load is 2 s away
    Frames(1);
    // Marks the end of the calls so far, so that the checks below see only what the removal
    // causes.
    const size_t before = network.Calls().size();

    // Called twice on purpose: the single "hide 1" expected below shows that repeating the removal
    // sends nothing more to the network.
    manager.SetRemovedAds(true);
    manager.SetRemovedAds(true);
    auto calls = network.CallTexts();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), std::vector<std::string>{"hide 1"});

    Advance(10.0);  // the pending adaptive load and the first collapsible load both fire
    EXPECT_EQ(network.Calls().size(), before + 1) << "no view is created while ads are removed";
    EXPECT_EQ(network.LiveViews(), std::vector<int>{adaptive}) << "the existing view is not destroyed";
}

// With no view there is nothing to hide, so the removal itself makes no call, and a LoadBanner
// made afterwards must not create a view either.
TEST_F(AdMobTest, RemovingAdsBeforeAnyBannerOnlyStoresTheFlags) {
    AdMobAdsManager& manager = StartedManager();
    const size_t before = network.Calls().size();
    manager.SetRemovedAds(true);
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    Advance(6.0);
    EXPECT_EQ(network.Calls().size(), before);
}

// Removal turns off two things, loading and visibility, and clearing the flag gives back only
// loading. The new view is therefore hidden as soon as its load is handled, and it takes
// SetBannerAdVisibility(true) to show it.
TEST_F(AdMobTest, ClearingRemovedAdsLeavesTheBannerHiddenUntilTheGameAsks) {
    AdMobAdsManager& manager = StartedManager();
    manager.SetRemovedAds(true);
    manager.SetRemovedAds(false);
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    const int adaptive = Newest(BannerKind::Adaptive);
    ASSERT_NE(adaptive, 0) << "loads run again once the flag is clear";
    network.CompleteLoad(adaptive);
    Frames(1);
    EXPECT_EQ(network.CallTexts(adaptive).back(), "hide 1") << "the banner visibility stayed off";

    manager.SetBannerAdVisibility(true);
    EXPECT_EQ(network.CallTexts(adaptive).back(), "show 1");
}

// One paid notice and what analytics should receive for it. The revenue is the micros divided by
// 1,000,000, so 1500000 gives 1.5 and 123 gives 0.000123.
struct PaidCase {
    BannerKind kind;
    int64_t micros;
    std::string currency;
    std::string position;
    double revenue;
};

// Joins the shared fixture with a parameter, so each PaidCase runs as a test with its own network
// and manager.
class AdMobPaidTest : public AdMobTest, public ::testing::WithParamInterface<PaidCase> {};

TEST_P(AdMobPaidTest, APaidNoticeGoesStraightToAnalyticsFromTheSdkThread) {
    const PaidCase& c = GetParam();
    MakeAnalyticsReady();
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    // The collapsible banner is requested later than the adaptive one; without the wait Newest
    // would have no collapsible view to name.
    if (c.kind == BannerKind::Collapsible) WaitForCollapsibleRequest();
    std::vector<std::thread::id> threads;
    // Runs on whichever thread logs the event, and so records where the manager made its analytics
    // calls.
    analytics.onEvent = [&threads](const sim::LoggedEvent&) { threads.push_back(std::this_thread::get_id()); };
    const size_t eventsBefore = analytics.Events().size();

    ASSERT_TRUE(network.FirePaid(Newest(c.kind), c.micros, c.currency));

    // No frame has run: nothing was posted to the main loop.
    const auto events = analytics.Events();
    // An assertion rather than an expectation, because the lines below index two events past the
    // earlier ones.
    ASSERT_EQ(events.size(), eventsBefore + 2);
    EXPECT_EQ(events[eventsBefore].name, "ad_paid");
    EXPECT_EQ(events[eventsBefore].parameters,
              (std::vector<Parameter>{{"position", c.position},
                                      {"ad_unit", std::string("banner_ad_unit")},
                                      {"ad_format", std::string("banner")},
                                      {"ad_network", std::string("AdMob")},
                                      {"currency", c.currency},
                                      {"value", c.revenue}}));
    EXPECT_EQ(events[eventsBefore + 1].name, "ad_impr");
    // The second event carries the same position, format, currency and value, but neither the ad
    // unit nor the network.
    EXPECT_EQ(events[eventsBefore + 1].parameters,
              (std::vector<Parameter>{{"position", c.position},
                                      {"ad_format", std::string("banner")},
                                      {"currency", c.currency},
                                      {"value", c.revenue}}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], network.WorkerThreadId());
    EXPECT_EQ(threads[1], network.WorkerThreadId());
}

// Both positions are covered, along with a zero amount with an empty currency, which is still
// reported, and an amount far below one cent, which must not be rounded away.
INSTANTIATE_TEST_SUITE_P(Revenue, AdMobPaidTest,
                         ::testing::Values(PaidCase{BannerKind::Collapsible, 1500000, "USD", "bottom_collapsible", 1.5},
                                           PaidCase{BannerKind::Adaptive, 1500000, "USD", "bottom_adaptive", 1.5},
                                           PaidCase{BannerKind::Adaptive, 0, "", "bottom_adaptive", 0.0},
                                           PaidCase{BannerKind::Collapsible, 123, "EUR", "bottom_collapsible",
                                                    0.000123}));

// Analytics is deliberately not made ready here. The notice arrives on the SDK's thread, where the
// manager must look for an existing controller and drop the event if there is none, not create
// one.
TEST_F(AdMobTest, APaidNoticeBeforeAnalyticsExistsCreatesNoControllerOffTheMainThread) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    ASSERT_TRUE(network.FirePaid(Newest(BannerKind::Adaptive), 1500000, "USD"));
    EXPECT_FALSE(FirebaseController::IsInstanceExisting());
    EXPECT_TRUE(analytics.Events().empty());
}

TEST_F(AdMobTest, DestroyingTheManagerDestroysItsViews) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    // Brings the second view into being, so that the teardown has both an adaptive and a
    // collapsible view to destroy.
    WaitForCollapsibleRequest();
    const size_t before = network.Calls().size();
    E().Destroy(manager.GetSceneObject());
    // Destroy is deferred to the end of a frame, so the views go only once this frame has run.
    Frames(1);
    auto calls = network.CallTexts();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
              (std::vector<std::string>{"destroy 1", "destroy 2"}));
    EXPECT_TRUE(network.LiveViews().empty());
}

// Started but never asked to load, the manager owns no view, and its teardown must cope with that
// without calling the network.
TEST_F(AdMobTest, DestroyingTheManagerWithoutViewsCallsNothing) {
    AdMobAdsManager& manager = StartedManager();
    const size_t before = network.Calls().size();
    E().Destroy(manager.GetSceneObject());
    Frames(1);
    EXPECT_EQ(network.Calls().size(), before);
}

// Answers one load at the frame-systems step, after the routines and before the deferred
// destructions of the same frame.
class LateAnswer : public engine::FrameSystem {
public:
    LateAnswer(sim::SimBannerNetworkSdk& network, int view) : network_(network), view_(view) {}
    void Advance(const engine::Clock&) override {
        // The exchange sets the view to 0 as it is read, so the load is answered in the first
        // frame only, however often the system is advanced.
        if (view_ != 0) network_.CompleteLoad(std::exchange(view_, 0));
    }

private:
    sim::SimBannerNetworkSdk& network_;
    int view_;
};

TEST_F(AdMobTest, ANoticePostedJustBeforeTheManagerGoesIsDropped) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    LateAnswer answer(network, Newest(BannerKind::Adaptive));
    // The engine is given the address of a local object, so it has to be removed again before this
    // test returns.
    E().AddFrameSystem(&answer);
    E().Destroy(manager.GetSceneObject());
    Frames(1);  // the load is answered and posted, then the manager is destroyed
    E().RemoveFrameSystem(&answer);
    Frames(1);  // the posted step finds no manager
    // Proves that the notice was really sent; without this, the missing log line below could also
    // mean that the load was never answered.
    EXPECT_EQ(network.NoticeTexts().back(), "loaded 1");
    EXPECT_FALSE(logs->Contains("Admob Banner Ad Loaded"));
}

// A network that gives no view: the manager says so in its own words, once per banner.
TEST_F(AdMobTest, ABannerViewTheNetworkDoesNotGiveIsLoggedForEachBanner) {
    // Passes everything on to the simulated network except the creation of views, which yields
    // null.
    struct NoViews : sdk::ForwardingBannerNetworkSdk {
        using ForwardingBannerNetworkSdk::ForwardingBannerNetworkSdk;
        std::unique_ptr<sdk::BannerView> CreateBannerView(const std::string&, const sdk::AdSize&, sdk::AdPosition) override {
            return nullptr;
        }
    } noViews(network);
    AdMobAdsManager& manager = StartedManager();
    // Swapped in after start-up, so the manager initialises against the ordinary network and meets
    // the wrapper only when it asks for views.
    sdk::SdkRegistry::Current().bannerNetwork = &noViews;
    logs->Clear();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    // Long enough for the later collapsible request as well. The exact list below also shows that
    // neither failure is logged a second time within these ten seconds.
    Advance(10.0);
    EXPECT_EQ(logs->Texts(LogLevel::Error),
              (std::vector<std::string>{"Admob gave no banner view for adOnly", "Admob gave no banner view for colOnly"}));
    sdk::SdkRegistry::Current().bannerNetwork = &network;  // the wrapper goes before the app does
}

}  // namespace
