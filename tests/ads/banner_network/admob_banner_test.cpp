// The adaptive and collapsible banners: requests, chain walks and back-off, the collapsible
// show rules and the visibility rule.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

#include "admob_test.h"
#include "remote_config/remote_config_controller.h"

using engine::LogLevel;

namespace {

// With first set to the number of calls recorded before an action, this leaves just the calls made
// since. first must not exceed the size of all.
std::vector<std::string> From(const std::vector<std::string>& all, size_t first) {
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
}

TEST_F(AdMobTest, AnAdaptiveRequestRunsItsStepsAndReportsTheHeightBeforeTheResult) {
    AdMobAdsManager& manager = StartedManager();
    const size_t before = network.Calls().size();
    // A chain is walked from its last id to its first, so adC is requested here and adB after the
    // failure.
    manager.LoadBanner({"adA", "adB", "adC"}, {"colA"}, 1.0f);

    EXPECT_EQ(From(network.CallTexts(), before),
              (std::vector<std::string>{"adaptive_size full_width", "create 1 adC 411x51 bottom", "listen 1", "load 1",
                                        "height 1"}));
    EXPECT_EQ(resizes, std::vector<float>{134.0f});
    EXPECT_EQ(logs->Texts(LogLevel::Info).back(), "TRY to load adaptive banner: adC");
    EXPECT_TRUE(network.View(1)->visible) << "not hidden: the visibility rule waits for the load";

    // The next request destroys the failed view first and reports the height again.
    const size_t retry = network.Calls().size();
    network.FailLoad(1);
    // Just past the 1 s step wait given to LoadBanner, so exactly one retry has run.
    Advance(1.1);
    EXPECT_EQ(From(network.CallTexts(), retry),
              (std::vector<std::string>{"post", "destroy 1", "adaptive_size full_width", "create 2 adB 411x51 bottom",
                                        "listen 2", "load 2", "height 2"}));
    EXPECT_EQ(resizes, (std::vector<float>{134.0f, 134.0f}));
}

TEST_F(AdMobTest, TheCollapsibleIsRequestedHiddenFiveSecondsAfterLoadBanner) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA", "colB"}, 1.0f);
    const double loadBannerAt = Now();
    // Stops 0.05 s short of the 5 s wait, to show that the collapsible request has not come early.
    Advance(4.95);
    EXPECT_EQ(Newest(BannerKind::Collapsible), 0);
    const size_t before = network.Calls().size();
    const int view = WaitForCollapsibleRequest();
    // Views are numbered in the order they are created: the adaptive one took 1, so the first
    // collapsible is 2.
    ASSERT_EQ(view, 2);
    EXPECT_NEAR(CreatedAt(view) - loadBannerAt, 5.0, 0.001);

    const auto calls = network.Calls();
    // The load is the last call recorded, and its real time in milliseconds is what the request id
    // is made from.
    const std::string requestId = std::to_string(static_cast<int32_t>(calls.back().realTime * 1000.0));
    // The hide comes before the load, so the view is already hidden if the load completes at once.
    EXPECT_EQ(From(network.CallTexts(), before),
              (std::vector<std::string>{"adaptive_size full_width", "create 2 colB 411x51 bottom", "listen 2", "hide 2",
                                        "load 2 collapsible=bottom collapsible_request_id=" + requestId}));
    EXPECT_EQ(resizes.size(), 1u) << "only the adaptive request reports a height";
    EXPECT_EQ(logs->Texts(LogLevel::Info).back(), "TRY to load collapsible banner: colB");

    network.CompleteLoad(view);
    Frames(1);
    EXPECT_EQ(logs->Texts(LogLevel::Info).back(), "admob collapsible banner loaded");
    EXPECT_EQ(network.CallTexts(view).back(), "load 2 collapsible=bottom collapsible_request_id=" + requestId)
        << "a loaded collapsible banner stays hidden";
}

TEST(AdMobCollapsibleRequestId, IsWholeMillisecondsStayingAtTheInt32Maximum) {
    // Fractions are cut off, not rounded: 1.2349 s gives 1234. 2147483.648 s is 2^31 ms, one more
    // than an int32 holds, so it stays at 2147483647, as do the 2,592,000,000 ms of thirty days.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0"},
        {5.0, "5000"},
        {1.2349, "1234"},
        {2147483.647, "2147483647"},
        {2147483.648, "2147483647"},
        {30.0 * 86400.0, "2147483647"},
    };
    for (const auto& [seconds, id] : cases) EXPECT_EQ(AdMobAdsManager::CollapsibleRequestId(seconds), id) << seconds;
}

TEST_F(AdMobTest, AfterAMonthOfUptimeTheRequestIdStaysAtTheInt32Maximum) {
    AdMobAdsManager& manager = StartedManager();
    // The id comes from real time, so moving that clock is enough to pass the int32 range, which
    // ends after about 24.9 days.
    E().GetClock().PassRealTime(30.0 * 86400.0);
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    const int view = WaitForCollapsibleRequest();
    EXPECT_EQ(network.CallTexts(view).back(), "load 2 collapsible=bottom collapsible_request_id=2147483647");
}

TEST_F(AdMobTest, TheChainWalksWithItsStepWaitThenBacksOffUpTo128Seconds) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"unitA", "unitB", "unitC"}, {"colA"}, 1.0f);
    ASSERT_EQ(network.View(Newest(BannerKind::Adaptive))->adUnitId, "unitC");

    std::vector<std::pair<std::string, double>> expected;
    // The wait before unitC is the back-off, since by then the whole chain has failed. It doubles
    // with each such failure, from 2 s to 128 s, and the second 128 shows that it stops growing
    // there.
    for (double backOff : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 128.0}) {
        expected.insert(expected.end(), {{"unitB", 1.0}, {"unitA", 1.0}, {"unitC", backOff}});
    }
    for (const auto& [unit, wait] : expected) {
        const Request next = FailAndWaitForNext(BannerKind::Adaptive);
        ASSERT_EQ(next.adUnitId, unit);
        EXPECT_NEAR(next.wait, wait, 0.001) << unit;
    }
    // Eight walks of three retries make 24, and the first request makes 25.
    EXPECT_EQ(resizes.size(), expected.size() + 1) << "one height report per adaptive request";

    // A success puts the cursor back and the counter to 0; a later failure of that view walks
    // the chain again from unitC's neighbour and backs off from 2 s.
    const int loaded = Newest(BannerKind::Adaptive);
    network.CompleteLoad(loaded);
    Frames(1);
    // Index 2 is unitC, the last of the three ids, where each walk begins.
    EXPECT_EQ(manager.idChainAdaptiveBanner.currentIndex, 2);
    // Passing false makes a refresh of the already loaded view fail, which must start the retries
    // just as a failed first load does.
    ASSERT_TRUE(network.Refresh(loaded, false));
    Frames(1);
    Advance(1.0);
    EXPECT_EQ(network.View(Newest(BannerKind::Adaptive))->adUnitId, "unitB");
    // This is the step to unitA. The failure after it ends the walk, so unitC follows after 2 s
    // and not 128 s: the success had cleared the count.
    EXPECT_NEAR(FailAndWaitForNext(BannerKind::Adaptive).wait, 1.0, 0.001);
    const Request restart = FailAndWaitForNext(BannerKind::Adaptive);
    EXPECT_EQ(restart.adUnitId, "unitC");
    EXPECT_NEAR(restart.wait, 2.0, 0.001);
}

class AdMobOneIdChainTest : public AdMobTest, public ::testing::WithParamInterface<BannerKind> {};

// With a single id each failure is a failure of the whole chain. The 7 s step wait is unlike any
// back-off value, so it would stand out if it were ever used.
TEST_P(AdMobOneIdChainTest, NeverWaitsTheStepDelayOnlyTheBackOff) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 7.0f);
    // The collapsible view does not exist until 5 s after LoadBanner, and there must be a view to
    // fail before the loop starts.
    if (GetParam() == BannerKind::Collapsible) WaitForCollapsibleRequest();
    const std::string unit = GetParam() == BannerKind::Adaptive ? "adOnly" : "colOnly";
    for (double backOff : {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 128.0, 128.0}) {
        const Request next = FailAndWaitForNext(GetParam());
        ASSERT_EQ(next.adUnitId, unit);
        EXPECT_NEAR(next.wait, backOff, 0.001);
    }
}

INSTANTIATE_TEST_SUITE_P(BothBanners, AdMobOneIdChainTest,
                         ::testing::Values(BannerKind::Adaptive, BannerKind::Collapsible));

TEST_F(AdMobTest, ATrailingLineFeedRequestsTheEmptyIdFirstThenTheLineBefore) {
    AdMobAdsManager& manager = StartedManager();
    // The text ends in a line feed, so splitting it leaves one more entry after adB, and the walk
    // starts from that last entry.
    manager.LoadBanner(AdmobIdChain::SplitIdChainText("adA\nadB\n"), {"colA"}, 1.5f);
    EXPECT_EQ(network.View(1)->adUnitId, "");
    EXPECT_EQ(logs->Texts(LogLevel::Info).back(), "TRY to load adaptive banner: ");
    const Request next = FailAndWaitForNext(BannerKind::Adaptive);
    EXPECT_EQ(next.adUnitId, "adB");
    EXPECT_NEAR(next.wait, 1.5, 0.01);
}

TEST_F(AdMobTest, ASecondLoadBannerStartsOverOnTheNewChainButKeepsTheBackOffCount) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"oldA"}, {"oldCol"}, 1.0f);
    EXPECT_NEAR(FailAndWaitForNext(BannerKind::Adaptive).wait, 2.0, 0.001);  // one whole-chain failure
    const int old = Newest(BannerKind::Adaptive);

    // The new chain starts at its own last id, newB, and its request destroys the view left over
    // from the old chain.
    manager.LoadBanner({"newA", "newB"}, {"newCol"}, 3.0f);
    const int fresh = Newest(BannerKind::Adaptive);
    ASSERT_NE(fresh, old);
    EXPECT_EQ(network.View(fresh)->adUnitId, "newB");
    EXPECT_EQ(network.CallTexts(old).back(), "destroy " + std::to_string(old));

    const Request step = FailAndWaitForNext(BannerKind::Adaptive);
    EXPECT_EQ(step.adUnitId, "newA");
    EXPECT_NEAR(step.wait, 3.0, 0.001) << "the new chain's step wait";
    // newA's failure is the second of a whole chain, counting the one on oldA, so the wait is 4 s
    // where a fresh count would give 2 s.
    const Request backOff = FailAndWaitForNext(BannerKind::Adaptive);
    EXPECT_EQ(backOff.adUnitId, "newB");
    EXPECT_NEAR(backOff.wait, 4.0, 0.001) << "the retry count went on from the first chain";
}

TEST_F(AdMobTest, ADirectLoadStopsThePendingDelayedLoadOfItsKind) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adOnly"}, {"colOnly"}, 1.0f);
    network.FailLoad(Newest(BannerKind::Adaptive));
    Frames(1);  // a load is now 2 s away
    manager.LoadAdaptiveBannerAd();
    const int direct = Newest(BannerKind::Adaptive);
    // Runs past the 2 s mark at which the delayed load was due. Had it still been pending, it
    // would have created a newer view.
    Advance(3.0);
    EXPECT_EQ(Newest(BannerKind::Adaptive), direct) << "the delayed load was stopped";
}

TEST_F(AdMobTest, ALoadFailureOfTheCollapsibleMakesItUnavailable) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    const int view = WaitForCollapsibleRequest();
    network.CompleteLoad(view);
    Frames(1);
    // The banner had loaded and could be shown; the failed refresh takes that away again.
    network.Refresh(view, false);
    Frames(1);
    EXPECT_FALSE(manager.ShowCollapsibleBannerExternal());
}

// --- the collapsible show rules --------------------------------------------------------------

class AdMobCollapsibleTest : public AdMobTest {
protected:
    // Started, banners loading, the first collapsible banner loaded.
    int LoadedCollapsible() {
        AdMobAdsManager& manager = StartedManager();
        manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
        const int view = WaitForCollapsibleRequest();
        network.CompleteLoad(view);
        Frames(1);
        return view;
    }
    // Counts the show calls in the log instead of asking whether the view is visible, so two shows
    // of one view can be told from one. The rfind at position 0 tests that the text starts with
    // "show ".
    size_t Shows(int view) const {
        size_t shows = 0;
        for (const auto& text : network.CallTexts(view)) shows += text.rfind("show ", 0) == 0 ? 1 : 0;
        return shows;
    }
    RemoteConfigSettings& Settings() { return RemoteConfigController::Settings(); }
};

TEST_F(AdMobCollapsibleTest, NothingIsShownBeforeTheFirstCollapsibleLoad) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    EXPECT_FALSE(manager.ShowCollapsibleBannerExternal());
    const int view = WaitForCollapsibleRequest();
    EXPECT_FALSE(manager.ShowCollapsibleBannerExternal()) << "requested, not loaded";
    // Far longer than the 0.3 s show delay, so a show scheduled by either refused call would have
    // appeared by now.
    Advance(2.0);
    EXPECT_EQ(Shows(view), 0u);
}

TEST_F(AdMobCollapsibleTest, AShowWaitsTheShowDelayReadWhenItIsAsked) {
    const int view = LoadedCollapsible();
    Settings().collapsibleBannerShowDelayTime = 0.5f;
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    Settings().collapsibleBannerShowDelayTime = 3.0f;  // too late for the show already scheduled
    // 0.45 s is short of the 0.5 s delay in force at the call, and the next step reaches 0.55 s,
    // long before the 3 s set afterwards.
    Advance(0.45);
    EXPECT_EQ(Shows(view), 0u);
    Advance(0.1);
    EXPECT_EQ(network.CallTexts(view).back(), "show 2");
    EXPECT_TRUE(network.View(view)->OnScreen());
}

TEST_F(AdMobCollapsibleTest, TwoShowsWithinTheDelayBothShowTheSameView) {
    const int view = LoadedCollapsible();
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    // Still within the 0.3 s delay, so the first show is pending when the second is asked. The two
    // are not merged: each makes its own show call.
    Advance(0.1);
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    Advance(1.0);
    EXPECT_EQ(Shows(view), 2u);
    EXPECT_EQ(network.LiveViews().size(), 2u) << "the adaptive view and this one";
}

class AdMobAfterCloseTest : public AdMobCollapsibleTest {
protected:
    // The loaded collapsible banner is shown, then collapsed by the player with this interval
    // configured; returns the view requested 1 s after the close.
    int ShowAndClose(float interval) {
        const int first = LoadedCollapsible();
        EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
        // Outlasts the show delay, so the banner is on screen before it is closed.
        Advance(1.0);
        Settings().collapsibleBannerAd_Interval = interval;  // read at the close
        network.CloseFullScreen(first);
        Frames(1);
        closedAt = Now();
        // The closed view is only hidden at first; it is destroyed when its replacement is
        // requested 1 s later.
        EXPECT_EQ(network.CallTexts(first).back(), "hide 2");
        EXPECT_FALSE(Manager().ShowCollapsibleBannerExternal());

        Advance(1.0);
        const int second = Newest(BannerKind::Collapsible);
        EXPECT_NE(second, first);
        EXPECT_NEAR(CreatedAt(second) - closedAt, 1.0, 0.001);
        EXPECT_EQ(network.CallTexts(first).back(), "destroy 2");
        return second;
    }
    // Moves to a moment counted from the close, which must not already have passed. Right after
    // ShowAndClose 1 s is gone, so AdvanceTo(1.5) advances 0.5 s.
    void AdvanceTo(double sinceClose) { Advance(sinceClose - (Now() - closedAt)); }
    double closedAt = 0.0;
};

// A show needs both a loaded banner and a finished interval. Here the load comes first, at 1.5 s,
// so the 4 s interval decides: refused at 3.9 s, accepted at 4.1 s.
TEST_F(AdMobAfterCloseTest, AReloadedBannerWaitsForTheInterval) {
    const int second = ShowAndClose(4.0f);
    AdvanceTo(1.5);
    network.CompleteLoad(second);
    Frames(1);
    EXPECT_FALSE(Manager().ShowCollapsibleBannerExternal());
    AdvanceTo(3.9);
    EXPECT_FALSE(Manager().ShowCollapsibleBannerExternal());
    AdvanceTo(4.1);
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    Advance(1.0);
    EXPECT_EQ(Shows(second), 1u);
}

TEST_F(AdMobAfterCloseTest, AnIntervalThatIsOverWaitsForTheReload) {
    // The 0.5 s interval is long over at 3 s, so the missing load is the only thing left that can
    // refuse the show.
    const int second = ShowAndClose(0.5f);
    AdvanceTo(3.0);
    EXPECT_FALSE(Manager().ShowCollapsibleBannerExternal());
    network.CompleteLoad(second);
    EXPECT_FALSE(Manager().ShowCollapsibleBannerExternal()) << "loaded on the SDK's side, not yet handled";
    Frames(1);
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
}

TEST_F(AdMobCollapsibleTest, ADelayedShowChecksTheRulesWhenItsWaitIsOver) {
    const int view = LoadedCollapsible();
    AdMobAdsManager& manager = Manager();
    manager.StartRoutine(manager.ShowCollapsibleBannerExternalDelayed(1.0f));
    Advance(0.5);
    network.CloseFullScreen(view);  // the player collapses it: the rules fail from the next frame
    // Passes the end of the 1 s wait, where the rules are checked and fail, and also the reload
    // that follows the close after 1 s.
    Advance(2.0);
    EXPECT_EQ(Shows(view), 0u);

    const int next = Newest(BannerKind::Collapsible);
    network.CompleteLoad(next);
    Advance(5.0);  // the interval of 5 s has passed
    manager.StartRoutine(manager.ShowCollapsibleBannerExternalDelayed(1.0f));
    Advance(0.9);
    EXPECT_EQ(Shows(next), 0u);
    // 1.4 s in all, just past the 1.3 s that the two waits add up to.
    Advance(0.5);  // 1 s, then the show delay of 0.3 s
    EXPECT_EQ(Shows(next), 1u);
}

TEST_F(AdMobCollapsibleTest, WithAdsRemovedALoadedCollapsibleCanStillBeShownButIsNotReloaded) {
    const int view = LoadedCollapsible();
    Manager().SetRemovedAds(true);
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    Advance(1.0);
    EXPECT_EQ(Shows(view), 1u);
    network.CloseFullScreen(view);
    // A reload normally comes 1 s after the close, so 5 s leaves ample time for one to appear.
    Advance(5.0);
    EXPECT_EQ(Newest(BannerKind::Collapsible), view) << "the reload after the close requested nothing";
}

// --- the visibility rule and the height -----------------------------------------------------

TEST_F(AdMobTest, VisibilityOffBeforeAnyViewHidesTheFirstAdaptiveBannerWhenItLoads) {
    AdMobAdsManager& manager = StartedManager();
    const size_t before = network.Calls().size();
    // With no view yet there is nothing to hide: the flag is only remembered, and no call reaches
    // the network until the load completes.
    manager.SetBannerAdVisibility(false);
    EXPECT_EQ(network.Calls().size(), before);
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    network.CompleteLoad(1);
    Frames(1);
    EXPECT_EQ(network.CallTexts(1).back(), "hide 1");
    EXPECT_FALSE(network.View(1)->OnScreen());
    EXPECT_EQ(logs->Texts(LogLevel::Warning).back(), "Admob Banner Ad Loaded");
}

TEST_F(AdMobTest, TheAdaptiveBannerFollowsTheVisibilityFlagUnlessAdsAreRemoved) {
    AdMobAdsManager& manager = StartedManager();
    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    network.CompleteLoad(1);
    Frames(1);
    EXPECT_EQ(network.CallTexts(1).back(), "show 1");
    manager.SetBannerAdVisibility(false);
    EXPECT_EQ(network.CallTexts(1).back(), "hide 1");
    manager.SetBannerAdVisibility(true);
    EXPECT_EQ(network.CallTexts(1).back(), "show 1");

    manager.SetRemovedAds(true);
    // Asking for a visible banner once ads are removed hides it again, so the last two calls are
    // both hides although the flag is true.
    manager.SetBannerAdVisibility(true);
    const auto calls = network.CallTexts(1);
    EXPECT_EQ(From(calls, calls.size() - 2), (std::vector<std::string>{"hide 1", "hide 1"}));
    EXPECT_FALSE(network.View(1)->OnScreen());
}

TEST_F(AdMobTest, TheBannerHeightIsReadyOnlyWithAViewOfSomeHeight) {
    AdMobAdsManager& manager = StartedManager();
    // Starts as true so that the check below proves the method writes false, and does not merely
    // leave the value alone.
    bool ready = true;
    EXPECT_EQ(manager.GetAdaptiveBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);

    manager.LoadBanner({"adA"}, {"colA"}, 1.0f);
    // The height counts as ready as soon as the view exists; the load has not completed here.
    EXPECT_EQ(manager.GetAdaptiveBannerHeightInPixels(ready), 134.0f);
    EXPECT_TRUE(ready);

    // The view is still there, but a height of 0 is reported as not ready.
    network.SetHeightInPixels(1, 0.0f);
    ready = true;
    EXPECT_EQ(manager.GetAdaptiveBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);
}

}  // namespace

// A show reported as scheduled always happens.
TEST_F(AdMobCollapsibleTest, AShowDelayThatIsNotANumberWaitsTheBuiltInDelay) {
    const int view = LoadedCollapsible();
    // Comparisons with NaN are false, so a wait measured against it might never end. The steps
    // below bracket the 0.3 s used in its place: nothing at 0.25 s, shown by 0.35 s.
    Settings().collapsibleBannerShowDelayTime = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Manager().ShowCollapsibleBannerExternal());
    Advance(0.25);
    EXPECT_EQ(Shows(view), 0u);
    Advance(0.1);
    EXPECT_EQ(Shows(view), 1u) << "after the built-in 0.3 s";
}
