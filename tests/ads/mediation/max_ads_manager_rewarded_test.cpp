/*
 * Covers the life of a rewarded ad: loading, showing, granting the reward, closing, failing, and
 * what a request does when no ad is ready. The first load goes out at SDK start, and the tests
 * answer it by hand as filled or failed. Request asks for a show with a callback that counts
 * rewards, and the timeline shows the SDK calls and hub events this causes, in order. Delays are
 * checked just before and right at their end, so small changes to the Advance values can change
 * what a test proves.
 */
#include <gtest/gtest.h>

#include "mediation_fixture.h"
#include "remote_config/remote_config_controller.h"

using Strings = std::vector<std::string>;

class MAXAdsManagerRewardedTest : public MediationTest {
protected:
    // Clears the timeline last, so a test sees what follows its own request and nothing from
    // start-up. The interstitial's first load is still pending afterwards, which lets tests fill
    // it with Load.
    void ReadyToShow() {
        StartSdkAndOpenTheGate();
        ASSERT_NO_FATAL_FAILURE(Load(Format::Rewarded));
        timeline.clear();
    }
    // Counts instead of setting a flag, so a reward granted twice shows up as 2.
    void Request() {
        Manager().ShowRewardedAd("test", [this] { ++rewards; });
    }
    int rewards = 0;
};

// StartSdk is enough here: the rewarded load goes out with the SDK's start and does not wait for
// the interstitial gate.
TEST_F(MAXAdsManagerRewardedTest, ALoadLogsAWarningAndReportsTheReadyState) {
    StartSdk();
    ASSERT_NO_FATAL_FAILURE(Load(Format::Rewarded));
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).back(), "Max Rewarded Ads Loaded");
    EXPECT_EQ(HubCount("RewardedAdStateChanged(true)"), 1u);
    EXPECT_TRUE(Manager().IsRewardedReady());
}

TEST_F(MAXAdsManagerRewardedTest, AShowReportsTheStateRightAfterAskingTheSdkAndAHideRequestsTheNextAd) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    Request();
    EXPECT_EQ(timeline, (Strings{"ShowAd rewarded", "hub:RewardedAdStateChanged(false)"}));
    EXPECT_EQ(mediation.Calls("ShowAd", Format::Rewarded)[0].args, (Strings{"rewarded", Ids().ad_id_rewarded}));
    mediation.Hide(Format::Rewarded);
    Frames(1);
    // The next load is requested before the closed event is raised, so a listener of that event
    // finds it already under way.
    EXPECT_EQ(timeline, (Strings{"ShowAd rewarded", "hub:RewardedAdStateChanged(false)", "LoadAd rewarded",
                                 "hub:RewardedAdClosed"}));
    EXPECT_EQ(rewards, 0) << "closed without the reward";
}

// The reward reaches the caller a quarter of a real second after the notice, whether the ad
// was hidden before or after it, and only once.
class MAXAdsManagerRewardOrderTest : public MAXAdsManagerRewardedTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Orders, MAXAdsManagerRewardOrderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HiddenFirst" : "RewardFirst"; });

TEST_P(MAXAdsManagerRewardOrderTest, TheRewardArrivesAQuarterSecondAfterTheNoticeAndNeverTwice) {
    const bool hiddenFirst = GetParam();
    Manager().SetRemovedAds(true);  // rewarded ads stay available to players who removed ads
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    Request();
    // In the hidden-first case both notices are delivered in the same frame, the hide ahead of the
    // reward. The stored callback has to survive the hide.
    if (hiddenFirst) mediation.Hide(Format::Rewarded);
    mediation.FireReward();
    Frames(1);
    // With the time scale at zero, a delay measured in scaled game time would never end and the
    // reward would not arrive.
    E().GetClock().SetTimeScale(0.0f);  // real seconds
    Advance(0.2);
    EXPECT_EQ(rewards, 0);
    // Completes the quarter second: 0.2 s gives no reward, 0.25 s gives one.
    Advance(0.05);
    EXPECT_EQ(rewards, 1);
    mediation.FireReward();
    if (!hiddenFirst) mediation.Hide(Format::Rewarded);
    Frames(1);
    Advance(1.0);
    EXPECT_EQ(rewards, 1) << "a second reward notice finds the callback cleared";
}

TEST_F(MAXAdsManagerRewardedTest, OfflineWithNoAdReadyOnlyTheNoInternetCauseIsRaised) {
    StartSdk();
    ASSERT_NO_FATAL_FAILURE(FailLoad(Format::Rewarded));  // a 2-second retry wait is pending
    timeline.clear();
    E().GetDevice().SetReachability(engine::InternetReachability::NotReachable);
    Request();
    // The timeline also shows that no LoadAd was sent: being offline, the request leaves the
    // pending retry as it is.
    EXPECT_EQ(timeline, Strings{"hub:RewardedAdsNotReadyCauseNoInternet"});
    Advance(2.0);
    // The two loads are the one from start-up and the retry after its 2-second wait.
    EXPECT_EQ(LoadCount(Format::Rewarded), 2u) << "the retry wait kept running";
    EXPECT_EQ(rewards, 0);
}

TEST_F(MAXAdsManagerRewardedTest, OnlineWhileALoadIsInFlightNoSecondLoadIsSent) {
    StartSdk();
    ASSERT_EQ(LoadCount(Format::Rewarded), 1u);
    timeline.clear();
    // Carrier data counts as online, so the cause raised is loading and not a missing connection.
    E().GetDevice().SetReachability(engine::InternetReachability::ReachableViaCarrier);
    Request();
    EXPECT_EQ(timeline, Strings{"hub:RewardedAdsNotReadyCauseLoading"});
}

TEST_F(MAXAdsManagerRewardedTest, OnlineDuringARetryWaitTheWaitStopsALoadGoesOutAndTheFailureCountStays) {
    StartSdk();
    // Advancing 32 s covers the longest of these waits. After a shorter one the retry simply stays
    // pending until the next pass fails it.
    for (int n = 0; n < 5; ++n) {  // waits of 2, 4, 8, 16, 32 s
        ASSERT_NO_FATAL_FAILURE(FailLoad(Format::Rewarded));
        Advance(32.0);
    }
    ASSERT_NO_FATAL_FAILURE(FailLoad(Format::Rewarded));  // the sixth: a wait of 64 s
    Advance(10.0);
    timeline.clear();
    // Ten seconds into the 64-second wait the request sends a load at once, the seventh: one from
    // start-up, five retries and this one.
    Request();
    EXPECT_EQ(timeline, (Strings{"LoadAd rewarded", "hub:RewardedAdsNotReadyCauseLoading"}));
    // Now 70 s after the sixth failure, past the end of the stopped 64-second wait. If it were
    // still running, there would be an eighth load.
    Advance(60.0);
    EXPECT_EQ(LoadCount(Format::Rewarded), 7u) << "the stopped wait loads nothing";

    ASSERT_NO_FATAL_FAILURE(FailLoad(Format::Rewarded));  // the seventh
    // A count reset by the request would have given a 2-second wait and an eighth load long before
    // this point.
    Advance(127.9);
    EXPECT_EQ(LoadCount(Format::Rewarded), 7u);
    Advance(0.1);
    EXPECT_EQ(LoadCount(Format::Rewarded), 8u) << "128 s: the count was kept";
}

TEST_F(MAXAdsManagerRewardedTest, AClosedRewardedAdClosesTheInterstitialGateForTheRewardedInterval) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    // With an interstitial loaded, the gate is the one thing left that can refuse the request.
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    Request();
    mediation.Hide(Format::Rewarded);
    Frames(1);
    Advance(19.9);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(0.1);
    EXPECT_EQ(RequestInterstitial(), std::nullopt) << "20 s, the built-in interstitialAdRewarded_Interval";
}

TEST_F(MAXAdsManagerRewardedTest, ADisplayFailureLoadsAgainAndTouchesNeitherGateNorLockNorCallback) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    Request();
    // Cleared after the show, so the next check sees the failure's own effects: a new load, but
    // neither a closed nor a state event.
    timeline.clear();
    mediation.FailDisplay(Format::Rewarded);
    Frames(1);
    EXPECT_EQ(timeline, Strings{"LoadAd rewarded"});
    Advance(6.0);  // an unlock, had one been scheduled, would have dropped the lock to -1 by now
    EXPECT_EQ(RequestInterstitial(), std::nullopt) << "no interval";
    mediation.Hide(Format::Interstitial);
    Frames(1);
    Advance(6.0);  // past the interstitial's own lock
    EXPECT_TRUE(Manager().ShowAppOpenAd());
    mediation.FireReward();  // a late reward still finds the stored callback
    Frames(1);
    Advance(0.25);
    EXPECT_EQ(rewards, 1);
}
