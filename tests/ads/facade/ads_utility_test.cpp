/*
 * Tests the ads facade against simulated mediation and banner network SDKs whose answers the test
 * sends by hand. Initiate() starts the mediation SDK, its report lets the banner network start,
 * and InitializeBanner's id texts are handed on once both are up. Interstitial and rewarded
 * requests first record their placement and then show an ad or take the path for having none. Time
 * moves only as the test advances it, so start delays and show delays can be hit exactly. Tables
 * with several cases restart the scene for each row to begin from a fresh state.
 */
#include "ads/core/ads_utility.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ads/banner_network/admob_ads_manager.h"
#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_position.h"
#include "support/game_scene_fixture.h"

namespace {

// Both texts are a single line, so each chain has one id and asks for it again and again.
constexpr const char* kAdaptive = "ca-app-pub-1/adaptive";
constexpr const char* kCollapsible = "ca-app-pub-1/collapsible";

}  // namespace

// The facade on its own, without the game scene: each test starts what it needs.
class AdsUtilityTest : public GameSceneTest {
protected:
    // Both SDKs started, the banners handed their chains, and every first load answered.
    void StartBanners() {
        AdsUtility::Initiate();
        StartMediationSdk();
        StartBannerNetworkSdk();
        AdsUtility::InitializeBanner(kAdaptive, kCollapsible, 1.0f);
        Frames(1);
        // The collapsible view does not exist yet at this point, which is why the next step waits
        // for it, up to 6 seconds. The helper returns void because GoogleTest's ASSERT macros can
        // only leave such a function.
        ASSERT_TRUE(Network().CompleteLoad(AdaptiveView()));
        ASSERT_TRUE(RunUntil([this] { return CollapsibleView() != 0; }, 6.0));
        ASSERT_TRUE(Network().CompleteLoad(CollapsibleView()));
        Frames(1);
    }
    // The mediation SDK started and past its 10-second start delay.
    void StartFullScreenAds() {
        // Nothing is loaded afterwards; each test answers the loads for the formats it needs.
        AdsUtility::Initiate();
        StartMediationSdk();
        Advance(10.0);
    }

    // Returns the counter's position in hubCounts, not its value, so the caller reads it after the
    // events have been raised.
    int CountHub(engine::ConcurrentEvent<>& event) {
        // The address is both the callback's owner and the place it writes to. It stays valid as
        // more counters are added because a deque does not move its elements when growing at the
        // end, unlike a vector.
        int* count = &hubCounts.emplace_back(0);
        event.Subscribe(AdsEventManager::Callback::FromCallable(count, [count] { ++*count; }));
        return static_cast<int>(hubCounts.size() - 1);
    }
    std::deque<int> hubCounts;
};

TEST_F(AdsUtilityTest, InitiateStartsTheBannerNetworkOnlyWhenTheMediationSdkHasReported) {
    AdsUtility::Initiate();
    EXPECT_TRUE(mediation.InitializeRequested());
    // Time alone must not start the banner network, so some passes before the check.
    Advance(2.0);
    EXPECT_FALSE(AdsUtility::IsInitiated());
    EXPECT_EQ(Network().Calls().size(), 0u) << "the banner network waits for the mediation SDK";

    StartMediationSdk();
    EXPECT_TRUE(AdsUtility::IsInitiated());
    ASSERT_FALSE(Network().CallTexts().empty());
    EXPECT_EQ(Network().CallTexts().front(), "initialize");
    EXPECT_EQ(CallCount("LoadAd", Format::AppOpen), 1u) << "the full-screen formats are set up first";
}

TEST_F(AdsUtilityTest, InitializeBannerHandsTheCutChainsOverInTheFrameBothSdksHaveStarted) {
    struct Case {
        std::string adaptiveText;
        std::vector<std::string> adaptiveIds;
        std::string firstRequested;
    };
    // The first id requested is the last piece of the text. In the third row the closing line feed
    // makes that piece empty, and an empty id is indeed what is asked for.
    const std::vector<Case> cases = {
        {"one", {"one"}, "one"},
        {"a\nb\nc", {"a", "b", "c"}, "c"},
        {"a\n\nb\n", {"a", "", "b", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.adaptiveText);
        RestartGameScene();
        EXPECT_TRUE(AdsUtility::useMaxBanner()) << "the mediation banner until the routine decides";

        // Called before Initiate() on purpose: the flag changes at once, while the chains wait
        // until both SDKs are up.
        AdsUtility::InitializeBanner(c.adaptiveText, "x\ny", 2.5f);
        EXPECT_FALSE(AdsUtility::useMaxBanner());
        AdsUtility::Initiate();
        StartMediationSdk();
        // The mediation SDK has reported but the banner network has not, and waiting longer does
        // not bring up a view.
        Advance(1.0);
        EXPECT_EQ(AdaptiveView(), 0) << "the banner network has not started yet";

        ASSERT_TRUE(Network().CompleteInitialization());
        Frames(1);
        ASSERT_NE(AdaptiveView(), 0) << "LoadBanner runs in the frame the banner network's start is seen";
        EXPECT_EQ(AdUnitOf(AdaptiveView()), c.firstRequested);

        const AdMobAdsManager& banners = AdMobAdsManager::Instance();
        EXPECT_EQ(banners.idChainAdaptiveBanner.ids, c.adaptiveIds);
        EXPECT_EQ(banners.idChainCollapsibleBanner.ids, (std::vector<std::string>{"x", "y"}));
        // The third argument of InitializeBanner ends up as the chain's reload delay.
        EXPECT_FLOAT_EQ(banners.idChainAdaptiveBanner.reloadDelayed, 2.5f);
        EXPECT_TRUE(mediation.Calls("CreateBanner").empty()) << "the mediation banner is not used";
    }
}

TEST_F(AdsUtilityTest, AnInterstitialRequestRecordsItsPlacementAndRunsItsActionExactlyOnce) {
    // `atOnce` marks the outcomes where no ad is shown and the action runs inside the request; for
    // the other two it runs later, when the ad has closed or failed.
    enum class Outcome { Removed, Interval, Unloaded, Shown, DisplayFailed };
    struct Case {
        const char* name;
        Outcome outcome;
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"ads removed", Outcome::Removed, true},           {"start delay", Outcome::Interval, true},
        {"nothing loaded", Outcome::Unloaded, true},       {"shown and closed", Outcome::Shown, false},
        {"display failed", Outcome::DisplayFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGameScene();
        AdsUtility::Initiate();
        StartMediationSdk();
        // For the interval row 2 seconds is past the first load but within the 10-second start
        // delay, so an ad is ready and only the delay can hold it back.
        Advance(c.outcome == Outcome::Interval ? 2.0 : 10.0);  // the first load goes out after 1 s
        if (c.outcome != Outcome::Unloaded) LoadFullScreen(Format::Interstitial);
        // Set after the load, so that the flag and not a missing ad is what turns the request
        // down.
        if (c.outcome == Outcome::Removed) AdsUtility::SetRemovedAds(true);

        int closed = 0;
        AdsUtility::ShowInterstitialAds(c.name, [&closed] { ++closed; });
        // The placement is recorded in every row, even when no ad comes up.
        EXPECT_EQ(AdsPosition::positionInterstitial(), std::optional<std::string>(c.name));
        EXPECT_EQ(closed, c.atOnce ? 1 : 0);
        EXPECT_EQ(CallCount("ShowAd", Format::Interstitial), c.atOnce ? 0u : 1u);

        if (c.outcome == Outcome::Shown) WatchFullScreen(Format::Interstitial);
        if (c.outcome == Outcome::DisplayFailed) {
            mediation.FailDisplay(Format::Interstitial);
            Frames(1);
        }
        // Gives a late second call plenty of time to appear; the action must still have run once.
        Advance(30.0);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(AdsUtilityTest, AnInterstitialRequestWithoutAnActionIsServedAsUsual) {
    StartFullScreenAds();
    LoadFullScreen(Format::Interstitial);
    AdsUtility::ShowInterstitialAds("no_action", nullptr);
    EXPECT_EQ(CallCount("ShowAd", Format::Interstitial), 1u);
    // Closing the ad is when an action would run, so getting past this line shows that an absent
    // one is tolerated.
    WatchFullScreen(Format::Interstitial);
    EXPECT_EQ(AdsPosition::positionInterstitial(), std::optional<std::string>("no_action"));
}

TEST_F(AdsUtilityTest, ARewardedRequestWithoutAReadyAdNeverRewardsAndRaisesOneCause) {
    for (bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "internet reachable" : "no internet");
        RestartGameScene();
        // Done after the restart so that the indices begin at 0 again: loading is 0 and noInternet
        // is 1.
        hubCounts.clear();
        const int loading = CountHub(AdsEventManager::OnRewardedAdsNotReadyCauseLoading());
        const int noInternet = CountHub(AdsEventManager::OnRewardedAdsNotReadyCauseNoInternet());
        StartFullScreenAds();
        // No rewarded ad is loaded in either round, so reachability alone decides which of the two
        // causes is raised.
        E().GetDevice().SetReachability(reachable ? engine::InternetReachability::ReachableViaLocalArea
                                                  : engine::InternetReachability::NotReachable);
        EXPECT_FALSE(AdsUtility::IsRewardedAdsReady());

        int rewarded = 0;
        AdsUtility::ShowRewardedAds("chest_unlock", [&rewarded] { ++rewarded; });
        // Leaves time for a reward that comes late; there must be none.
        Advance(5.0);
        EXPECT_EQ(rewarded, 0);
        EXPECT_EQ(AdsPosition::positionRewarded(), std::optional<std::string>("chest_unlock"));
        // Exactly one of the two counters becomes 1, never both: {1, 0} when reachable and {0, 1}
        // when not.
        EXPECT_EQ(hubCounts[loading], reachable ? 1 : 0);
        EXPECT_EQ(hubCounts[noInternet], reachable ? 0 : 1);
    }
}

TEST_F(AdsUtilityTest, ARewardedAdRewardsOnlyWhenTheRewardIsEarned) {
    StartFullScreenAds();
    LoadFullScreen(Format::Rewarded);
    EXPECT_TRUE(AdsUtility::IsRewardedAdsReady());
    int rewarded = 0;
    AdsUtility::ShowRewardedAds("first", [&rewarded] { ++rewarded; });
    WatchFullScreen(Format::Rewarded);
    EXPECT_EQ(rewarded, 1);

    LoadFullScreen(Format::Rewarded);
    AdsUtility::ShowRewardedAds("second", [&rewarded] { ++rewarded; });
    // The two SDK events are sent one by one instead of through WatchFullScreen, so that the ad
    // closes with no reward in between.
    mediation.FireDisplayed(Format::Rewarded);
    mediation.Hide(Format::Rewarded);  // closed before the reward
    Frames(1);
    Advance(2.0);
    // Still the 1 from the first ad: the second was closed early and adds nothing.
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(AdsPosition::positionRewarded(), std::optional<std::string>("second"));
}

TEST_F(AdsUtilityTest, RemovingAdsHidesTheBannerAtOnceAndRestoringThemWaitsForVisibility) {
    StartBanners();
    // The same view is checked all the way through, so the banner is hidden and brought back
    // rather than made anew.
    const int view = AdaptiveView();
    ASSERT_TRUE(OnScreen(view));

    AdsUtility::SetRemovedAds(true);
    EXPECT_FALSE(OnScreen(view));
    AdsUtility::SetRemovedAds(false);
    Frames(1);
    EXPECT_FALSE(OnScreen(view)) << "clearing the flag shows nothing by itself";
    AdsUtility::SetBannerVisibility(true);
    EXPECT_TRUE(OnScreen(view));
    AdsUtility::SetBannerVisibility(false);
    EXPECT_FALSE(OnScreen(view));
}

TEST_F(AdsUtilityTest, RemovedAdsAlsoStopFullScreenAds) {
    StartFullScreenAds();
    // Both formats are loaded first, so a refusal can only come from the flag.
    LoadFullScreen(Format::Interstitial);
    LoadFullScreen(Format::AppOpen);
    AdsUtility::SetRemovedAds(true);
    int closed = 0;
    AdsUtility::ShowInterstitialAds("mainmenu_play", [&closed] { ++closed; });
    // The action runs although no ad was shown, so a game waiting for it carries on.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(AdsUtility::ShowAppOpenAds());
    EXPECT_TRUE(mediation.Calls("ShowAd").empty());
}

TEST_F(AdsUtilityTest, BannerHeightIsReadyOnlyOnceTheAdaptiveViewHasAHeight) {
    // Starts as true so that the call has to write false itself; an untouched variable would fail
    // the check.
    bool ready = true;
    EXPECT_EQ(AdsUtility::GetBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready) << "no view yet";

    StartBanners();
    // The view exists now but reports no height yet, which counts as not ready just like having no
    // view.
    Network().SetHeightInPixels(AdaptiveView(), 0.0f);
    ready = true;
    EXPECT_EQ(AdsUtility::GetBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);
    Network().SetHeightInPixels(AdaptiveView(), 147.0f);
    EXPECT_EQ(AdsUtility::GetBannerHeightInPixels(ready), 147.0f);
    EXPECT_TRUE(ready);
}

TEST_F(AdsUtilityTest, TheCollapsibleBannerShowsAfterItsShowDelayOrTheAskedDelayOnTop) {
    struct Case {
        // Empty means the call without an argument, which adds no delay of its own.
        std::optional<float> delayed;
        double shownAfter;  // real seconds: the asked delay plus the manager's 0.3 s show delay
    };
    // The two delays add up: 1.0 asked for plus 0.3 gives 1.3 seconds.
    for (const Case& c : {Case{std::nullopt, 0.3}, Case{1.0f, 1.3}}) {
        SCOPED_TRACE(c.delayed ? "delayed" : "at once");
        RestartGameScene();
        StartBanners();
        const int view = CollapsibleView();
        ASSERT_FALSE(OnScreen(view)) << "loaded hidden";

        const double asked = RealNow();
        if (c.delayed) {
            AdsUtility::ShowCollapsibleBanner(*c.delayed);
        } else {
            AdsUtility::ShowCollapsibleBanner();
        }
        ASSERT_TRUE(RunUntil([&] { return OnScreen(view); }, 5.0));
        // Visibility is seen only at frame steps, so one and a half frames at 60 per second, 0.025
        // s, are allowed either way.
        EXPECT_NEAR(RealNow() - asked, c.shownAfter, 1.5 / 60.0);
    }
}

TEST_F(AdsUtilityTest, TheConsentFlowReportsFailedAndAMessage) {
    struct Case {
        std::optional<sdk::ConsentFlowError> error;
        bool failed;
        std::string message;
    };
    // On failure the message is the name of the error code, not the SDK's own text:
    // FormUnavailable and not "no form".
    const std::vector<Case> cases = {
        {std::nullopt, false, "The CMP alert was shown successfully."},
        {sdk::ConsentFlowError{sdk::ConsentFlowErrorCode::FormUnavailable, "no form"}, true, "FormUnavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::optional<std::pair<bool, std::string>> completed;
        AdsUtility::LoadAndShowCMPFlow(
            [&completed](bool failed, std::string message) { completed = std::make_pair(failed, std::move(message)); });
        // The completion must wait for the SDK's answer; starting the flow does not call it.
        EXPECT_FALSE(completed.has_value());
        ASSERT_TRUE(mediation.CompleteConsentFlow(c.error));
        // The answer reaches the completion with the next frame, so the check comes after one has
        // run.
        Frames(1);
        ASSERT_TRUE(completed.has_value());
        EXPECT_EQ(completed->first, c.failed);
        EXPECT_EQ(completed->second, c.message);
    }

    AdsUtility::LoadAndShowCMPFlow(nullptr);
    ASSERT_TRUE(mediation.CompleteConsentFlow());
    Frames(1);  // an absent completion is skipped
}

TEST_F(AdsUtilityTest, TheGdprRegionIsWhatTheSdkReportsAfterItsStart) {
    EXPECT_FALSE(AdsUtility::IsGDPRRegion()) << "unknown before the start";
    for (auto geography : {sdk::ConsentFlowUserGeography::Gdpr, sdk::ConsentFlowUserGeography::Other}) {
        RestartGameScene();
        AdsUtility::Initiate();
        // The second value is the same in both rounds, so only the reported geography can change
        // the answer.
        StartMediationSdk({geography, "DE"});
        EXPECT_EQ(AdsUtility::IsGDPRRegion(), geography == sdk::ConsentFlowUserGeography::Gdpr);
    }
}
