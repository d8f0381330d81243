/*
 * Checks which answer an interstitial request gets and what follows a show. A refused request is
 * answered at once with a reason; a request that shows its ad is answered only when the SDK
 * reports the ad hidden or failed, so the tests read a missing immediate answer as shown. A gate
 * is shut during the start delay and again from each show until the remote interval has passed.
 * Parameterized suites repeat the checks for both endings of an ad and for unusual interval
 * values.
 */
#include <gtest/gtest.h>

#include <limits>

#include <functional>

#include "mediation_fixture.h"
#include "remote_config/remote_config_controller.h"

using Reasons = std::vector<InterAdCloseReason>;

class MAXAdsManagerInterstitialTest : public MediationTest {
protected:
    // Past the start delay with an interstitial loaded.
    void ReadyToShow() {
        StartSdkAndOpenTheGate();
        ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    }
    // The callback keeps a pointer to the fixture and appends to the shared `reasons`, so the
    // vector holds the answers of several requests in the order they arrive.
    std::function<void(InterAdCloseReason)> Collect() {
        return [this](InterAdCloseReason r) { reasons.push_back(r); };
    }
    Reasons reasons;
};

TEST_F(MAXAdsManagerInterstitialTest, TheFirstTenRealSecondsAnswerIntervalEvenWithAnAdLoaded) {
    StartSdk();
    Advance(1.0);
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(8.9);  // 9.95 s since Initialize
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    // About 9.95 s + 0.1 s = 10.05 s, just past the ten-second start delay.
    Advance(0.1);
    EXPECT_EQ(RequestInterstitial(), std::nullopt) << "shown";
    EXPECT_EQ(ShowCount(Format::Interstitial), 1u);
    EXPECT_EQ(mediation.Calls("ShowAd", Format::Interstitial)[0].args,
              (std::vector<std::string>{"interstitial", Ids().ad_id_interstitial}))
        << "no placement, no custom data";
}

TEST_F(MAXAdsManagerInterstitialTest, RemovedAdsAnswerNoneBeforeAnyOtherRule) {
    StartSdk();
    Manager().SetRemovedAds(true);
    // The closed gate alone would answer Interval, so None shows that removed ads are checked
    // before it.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::None) << "during the start delay";
    Advance(10.0);
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::None) << "with an ad loaded";
    Manager().SetRemovedAds(false);
    // The same ad now shows, so the refusals above neither used it up nor shut the gate.
    EXPECT_EQ(RequestInterstitial(), std::nullopt);
}

TEST_F(MAXAdsManagerInterstitialTest, WithNothingLoadedTheAnswerIsUnloadedAndNoLoadIsRequested) {
    StartSdkAndOpenTheGate();
    // Counted after the start, whose own requests must not be mistaken for one made by the
    // refusal.
    const size_t loads = LoadCount(Format::Interstitial);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Unloaded);
    Manager().ShowInterstitialAd("test", nullptr);  // an absent callback is skipped
    EXPECT_EQ(LoadCount(Format::Interstitial), loads);
}

TEST_F(MAXAdsManagerInterstitialTest, TheSecondOfTwoRequestsGetsIntervalBecauseTheFirstClosedTheGate) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    // Rules out Unloaded as the reason for the second refusal, which leaves the gate.
    mediation.MakeReady(Format::Interstitial, Ids().ad_id_interstitial);  // even with another ad ready
    Manager().ShowInterstitialAd("a", Collect());
    Manager().ShowInterstitialAd("b", Collect());
    // The single entry belongs to "b"; "a" is on screen and has no answer yet.
    EXPECT_EQ(reasons, Reasons{InterAdCloseReason::Interval});
    EXPECT_EQ(ShowCount(Format::Interstitial), 1u);
}

// How a shown interstitial ends: hidden, or display failed.
struct Ending {
    const char* name;
    bool hidden;
    InterAdCloseReason reason;
    // "closed" is written by the test's own callback, which fixes the caller's place among the
    // manager's steps.
    std::vector<std::string> steps;  // what follows the SDK's answer, in order
};

class MAXAdsManagerInterstitialEndingTest : public MAXAdsManagerInterstitialTest,
                                            public ::testing::WithParamInterface<Ending> {
protected:
    void End() {
        // The notice takes effect in the frame that follows, so callers can check the outcome as
        // soon as End returns.
        GetParam().hidden ? mediation.Hide(Format::Interstitial) : mediation.FailDisplay(Format::Interstitial);
        Frames(1);
    }
};

// Both endings answer the caller and request the next ad, but only a hidden ad is reported to the
// hub.
INSTANTIATE_TEST_SUITE_P(Endings, MAXAdsManagerInterstitialEndingTest,
                         ::testing::Values(Ending{"Hidden", true, InterAdCloseReason::ShowSucceeded,
                                                  {"closed", "LoadAd interstitial", "hub:InterstitialAdClosed"}},
                                           Ending{"DisplayFailed", false, InterAdCloseReason::ShowFailed,
                                                  {"closed", "LoadAd interstitial"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MAXAdsManagerInterstitialEndingTest, TheCloseCallbackRunsExactlyOnceWithTheOutcome) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    Manager().ShowInterstitialAd("test", [this](InterAdCloseReason r) {
        reasons.push_back(r);
        timeline.push_back("closed");
    });
    Frames(30);
    EXPECT_TRUE(reasons.empty()) << "nothing until the SDK answers";
    // Drops the entries made by the show itself, so that the comparison covers only what the
    // ending causes.
    timeline.clear();
    End();
    EXPECT_EQ(reasons, Reasons{GetParam().reason});
    EXPECT_EQ(timeline, GetParam().steps) << "the caller first, then the next ad at once, then the hub";

    // Late or repeated notices find no ad on screen and must not reach the caller's callback a
    // second time.
    mediation.Hide(Format::Interstitial);
    mediation.FailDisplay(Format::Interstitial);
    Frames(1);
    EXPECT_EQ(reasons, Reasons{GetParam().reason}) << "never again";
}

TEST_P(MAXAdsManagerInterstitialEndingTest, RequestsGetIntervalForTheRemoteIntervalAfterwards) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    Manager().ShowInterstitialAd("test", nullptr);
    End();
    // Loading is not held back by the gate. With an ad ready, the answer during the wait can only
    // be Interval, and the request at 25 s can really show; a display failure costs the same full
    // interval as a close.
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    Advance(24.9);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(0.1);
    EXPECT_EQ(RequestInterstitial(), std::nullopt) << "25 s, the built-in interstitialAd_Interval";
}

TEST_F(MAXAdsManagerInterstitialTest, TheIntervalIsReadFromRemoteConfigurationWhenTheWaitStarts) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    RemoteConfigController::Settings().interstitialAd_Interval = 40.0f;
    Manager().ShowInterstitialAd("test", nullptr);
    // The gate opens after 3 s and not 40 s, so the value is read when the ad closes and not when
    // it is shown.
    RemoteConfigController::Settings().interstitialAd_Interval = 3.0f;  // changed while the ad is on screen
    mediation.Hide(Format::Interstitial);
    Frames(1);
    Advance(2.9);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(0.1);
    // No ad has been loaded since, so Unloaded means that the request got past the gate.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Unloaded);
}

// Waits are never cancelled: the first one to end opens the gate.
TEST_F(MAXAdsManagerInterstitialTest, ARewardedCloseDuringAnInterstitialIntervalLetsTheEarlierWaitOpenTheGate) {
    ASSERT_NO_FATAL_FAILURE(ReadyToShow());
    ASSERT_NO_FATAL_FAILURE(Load(Format::Rewarded));
    Manager().ShowInterstitialAd("test", nullptr);
    mediation.Hide(Format::Interstitial);
    Frames(1);  // 25-second wait begins
    Advance(20.0);
    Manager().ShowRewardedAd("test", nullptr);
    mediation.Hide(Format::Rewarded);
    Frames(1);  // 20-second wait begins, 5 s before the first ends
    Advance(4.8);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(0.2);
    // The interstitial's wait ends at 25 s and the rewarded one's at 20 + 20 = 40 s. Unloaded at
    // 25 s shows that the later wait neither replaced nor extended the earlier one.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Unloaded) << "open after the remaining 5 s";
}

TEST_F(MAXAdsManagerInterstitialTest, ALoadLogsAWarningAndDisplayedOrClickedChangeNothing) {
    StartSdkAndOpenTheGate();
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).back(), "Max Interstitial Ads Loaded");
    Manager().ShowInterstitialAd("test", [this](InterAdCloseReason r) { reasons.push_back(r); });
    // Taken after the show, so any entry that the two notices added would make the copies differ.
    const auto before = timeline;
    mediation.FireDisplayed(Format::Interstitial);
    mediation.FireClicked(Format::Interstitial);
    Frames(1);
    EXPECT_EQ(timeline, before);
    EXPECT_TRUE(reasons.empty());
}

struct IntervalValue {
    const char* name;
    float interval;    // interstitialAd_Interval as fetched
    double opensAfter;  // real seconds after the close
};

class MAXAdsManagerIntervalValueTest : public MAXAdsManagerInterstitialTest,
                                       public ::testing::WithParamInterface<IntervalValue> {};

// A value no wait could end keeps the gate shut only for the built-in 25 s; a negative one ends
// its wait at once, as 0 does.
TEST_P(MAXAdsManagerIntervalValueTest, TheGateReopensAfterTheIntervalItCanWaitFor) {
    const IntervalValue& c = GetParam();
    ReadyToShow();
    RemoteConfigController::Settings().interstitialAd_Interval = c.interval;
    Manager().ShowInterstitialAd("test", nullptr);
    mediation.Hide(Format::Interstitial);
    Frames(1);
    Load(Format::Interstitial);
    // For 0 and below there is nothing to wait for, so the gate must already be open. For 2.0 the
    // request is refused after 1.9 s and shows 0.1 s later.
    if (c.opensAfter > 0.0) {
        Advance(c.opensAfter - 0.1);
        EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
        Advance(0.1);
    }
    EXPECT_EQ(RequestInterstitial(), std::nullopt);
}

// No elapsed time compares as greater than or equal to not-a-number, and none reaches infinity; a
// wait on either would never end, hence the 25 s expected for both.
INSTANTIATE_TEST_SUITE_P(
    Values, MAXAdsManagerIntervalValueTest,
    ::testing::Values(IntervalValue{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 25.0},
                      IntervalValue{"Infinite", std::numeric_limits<float>::infinity(), 25.0},
                      IntervalValue{"Negative", -5.0f, 0.0}, IntervalValue{"Zero", 0.0f, 0.0},
                      IntervalValue{"TwoSeconds", 2.0f, 2.0}),
    [](const ::testing::TestParamInfo<IntervalValue>& info) { return std::string(info.param.name); });
