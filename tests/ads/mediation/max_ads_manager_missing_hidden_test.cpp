/*
 * Shows a full-screen ad, pauses the app as the ad would, resumes it and checks that the ad ends
 * exactly once, whether its hidden notice comes at once, late or not at all. Each table row picks
 * the format and the notices the simulated SDK sends, and one parameterised test plays them in
 * order. It then compares the hub events, load calls and warnings that the fixture recorded. A
 * last test keeps the app paused and expects the ad to stay open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mediation_fixture.h"

// On a phone a full-screen ad pauses the app while it covers it, and the app comes back when
// the ad has gone. When the ad's hidden notice does not follow, the ad is taken as closed
// then, once, so no format stays blocked for the rest of the run.
namespace {

// When the test sends the hidden notice: right after the resume with no time advanced, not at all,
// or two seconds later.
enum class Hidden { AtResume, Never, AfterTheAdWasTakenAsClosed };

struct MissingHiddenCase {
    // Ends the generated test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    sdk::FullScreenFormat format;
    bool displayed;  // its displayed notice came
    Hidden hidden;
    InterAdCloseReason reason;  // the interstitial's closed action gets
};

class MAXAdsManagerMissingHiddenTest : public MediationTest, public ::testing::WithParamInterface<MissingHiddenCase> {
protected:
    void SetUp() override {
        StartSdkAndOpenTheGate();
        ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
        ASSERT_NO_FATAL_FAILURE(Load(Format::Rewarded));
        ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    }
    // True when the request reached the SDK as a new ShowAd call, so a refused show gives false.
    bool Show(Format format) {
        const size_t before = ShowCount(format);
        switch (format) {
            case Format::Interstitial:
                Manager().ShowInterstitialAd("test", [this](InterAdCloseReason r) { reasons.push_back(r); });
                break;
            case Format::Rewarded: Manager().ShowRewardedAd("test", [this] { ++rewards; }); break;
            case Format::AppOpen: Manager().ShowAppOpenAd(); break;
        }
        return ShowCount(format) > before;
    }
    static std::string ClosedEvent(Format format) {
        return format == Format::Interstitial ? "InterstitialAdClosed"
               : format == Format::Rewarded   ? "RewardedAdClosed"
                                              : "AppOpenAdClosed";
    }
    size_t Warnings(const std::string& part) const {
        size_t n = 0;
        for (const auto& line : logs->Texts(engine::LogLevel::Warning)) n += line.find(part) != std::string::npos;
        return n;
    }

    // A list rather than one value, so a closed action that ran twice would fail the comparison.
    std::vector<InterAdCloseReason> reasons;
    int rewards = 0;
};

using F = sdk::FullScreenFormat;
using R = InterAdCloseReason;

// The expected reason follows the displayed notice, not the hidden one: the one row with displayed
// false expects ShowFailed. Rewarded and app-open rows carry None, which the test does not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, MAXAdsManagerMissingHiddenTest,
    ::testing::Values(MissingHiddenCase{"InterstitialDisplayedNoHidden", F::Interstitial, true, Hidden::Never, R::ShowSucceeded},
                      MissingHiddenCase{"InterstitialNeverDisplayedNoHidden", F::Interstitial, false, Hidden::Never, R::ShowFailed},
                      MissingHiddenCase{"InterstitialHiddenAtResume", F::Interstitial, true, Hidden::AtResume, R::ShowSucceeded},
                      MissingHiddenCase{"InterstitialHiddenAfterItWasTakenAsClosed", F::Interstitial, true,
                                        Hidden::AfterTheAdWasTakenAsClosed, R::ShowSucceeded},
                      MissingHiddenCase{"RewardedNoHidden", F::Rewarded, true, Hidden::Never, R::None},
                      MissingHiddenCase{"RewardedHiddenAtResume", F::Rewarded, true, Hidden::AtResume, R::None},
                      MissingHiddenCase{"AppOpenNoHidden", F::AppOpen, true, Hidden::Never, R::None},
                      MissingHiddenCase{"AppOpenHiddenAtResume", F::AppOpen, true, Hidden::AtResume, R::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(MAXAdsManagerMissingHiddenTest, TheAdThePausedAppComesBackFromEndsOnceWithOrWithoutItsHiddenNotice) {
    const MissingHiddenCase& c = GetParam();
    ASSERT_TRUE(Show(c.format));
    E().SetAppPaused(true);  // the ad covers the app
    if (c.displayed) {
        mediation.FireDisplayed(c.format);
        mediation.FireRevenuePaid(c.format);
    }
    if (c.format == Format::Rewarded) mediation.FireReward();
    Advance(5.0);
    EXPECT_EQ(HubCount(ClosedEvent(c.format)), 0u) << "still on screen while the app is away";
    // Taken before the resume, so the difference checked below counts just the loads asked for
    // from then on.
    const size_t loads = LoadCount(c.format);

    E().SetAppPaused(false);
    if (c.hidden == Hidden::AtResume) mediation.Hide(c.format);
    // Without a hidden notice, the manager must end the ad by itself within these two seconds.
    Advance(2.0);
    if (c.hidden == Hidden::AfterTheAdWasTakenAsClosed) {
        mediation.Hide(c.format);
        Frames(1);
    }

    EXPECT_EQ(HubCount(ClosedEvent(c.format)), 1u);
    EXPECT_EQ(LoadCount(c.format) - loads, 1u) << "one load for one ending";
    EXPECT_EQ(Warnings("without its hidden notice"), c.hidden == Hidden::AtResume ? 0u : 1u);
    EXPECT_EQ(Warnings(" ignored: "), c.hidden == Hidden::AfterTheAdWasTakenAsClosed ? 1u : 0u);
    if (c.format == Format::Interstitial) {
        EXPECT_EQ(reasons, std::vector<InterAdCloseReason>{c.reason});
    }
    if (c.format == Format::Rewarded) {
        EXPECT_EQ(rewards, 1) << "the reward rules are those of a hidden ad";
    }
    if (c.format == Format::AppOpen) {
        EXPECT_FALSE(Manager().IsShowingAppOpenAds());
    }

    // What the ending set runs out (interval, lock), and every format shows again.
    mediation.MakeReady(Format::AppOpen, Ids().ad_id_appopen);
    // The ending is about two seconds old at most, so the lock must still refuse. The row without
    // a displayed notice had no revenue notice either, and its lock is not checked.
    if (c.displayed) {
        EXPECT_FALSE(Manager().ShowAppOpenAd()) << "the lock holds for 5 game seconds after the close";
    }
    Advance(30.0);
    mediation.MakeReady(Format::Interstitial, Ids().ad_id_interstitial);
    // An ad of any format still taken as on screen would refuse this show, so a rewarded or
    // app-open ending is proved here too.
    EXPECT_TRUE(Show(Format::Interstitial));
}

TEST_F(MediationTest, AnAdStillCoveringThePausedAppIsNotTakenAsClosed) {
    StartSdkAndOpenTheGate();
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    EXPECT_EQ(RequestInterstitial(), std::nullopt);
    E().SetAppPaused(true);
    mediation.FireDisplayed(Format::Interstitial);
    Advance(120.0);
    EXPECT_EQ(HubCount("InterstitialAdClosed"), 0u);
    // Interval is also the answer while an ad is on screen, so this request starts no second show.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
}
