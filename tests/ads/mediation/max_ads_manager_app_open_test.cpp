/*
 * Checks when the manager agrees to show an app-open ad and what follows a show. The fixture
 * starts each test with an app-open ad loaded; a table of named cases then brings the manager into
 * one state each, and a single parameterized test asks for a show and compares the answer, the
 * timeline and the load and show counts. Separate tests cover the ad's age, its close, a display
 * failure and the pause and resume of the app. Waits are passed with Advance, while the ad's age
 * is changed through the UTC clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "ads/core/ads_position.h"
#include "mediation_fixture.h"

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

class MAXAdsManagerAppOpenTest : public MediationTest {
public:
    // The case table below drives the fixture from outside.
    using EngineTest::Advance;
    using EngineTest::E;
    using EngineTest::Frames;
    using MediationTest::Load;
    using MediationTest::Manager;
    using MediationTest::mediation;

    // The app-open ad loaded and nothing holding it back.
    void SetUp() override {
        StartSdkAndOpenTheGate();
        ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    }

    // The revenue notice takes the app-open lock and the hidden notice starts the five game
    // seconds until its release. A failed ASSERT leaves only the function it stands in, so callers
    // wrap these helpers in ASSERT_NO_FATAL_FAILURE to stop as well.
    void CloseInterstitialAfterItsImpression() {
        ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
        Manager().ShowInterstitialAd("test", nullptr);
        mediation.FireRevenuePaid(Format::Interstitial);
        mediation.Hide(Format::Interstitial);
        // The manager handles the notices when a frame runs; without this frame the wait would not
        // have begun when the caller starts counting.
        Frames(1);
    }
    void CloseRewardedAfterItsImpression() {
        ASSERT_NO_FATAL_FAILURE(Load(Format::Rewarded));
        Manager().ShowRewardedAd("test", nullptr);
        mediation.FireRevenuePaid(Format::Rewarded);
        mediation.Hide(Format::Rewarded);
        Frames(1);
    }
    // The hidden notice first and the revenue notice `paidAfter` game seconds later, as an SDK
    // may send them.
    void CloseThenPay(Format format, double paidAfter) {
        // Any format other than Interstitial is shown as a rewarded ad below, so AppOpen must not
        // be passed here.
        ASSERT_NO_FATAL_FAILURE(Load(format));
        if (format == Format::Interstitial) {
            Manager().ShowInterstitialAd("test", nullptr);
        } else {
            Manager().ShowRewardedAd("test", nullptr);
        }
        mediation.Hide(format);
        // The close has to be handled before the time passes, because the five seconds count from
        // the close and not from the payment. With `paidAfter` 2.0, a further 2.8 s ends just over
        // 4.8 s after the close, and a further 3.0 s reaches 5.
        Frames(1);
        GameSeconds(paidAfter);
        mediation.FireRevenuePaid(format);
        Frames(1);
    }
    void ShowAndCloseAppOpen() {
        ASSERT_TRUE(Manager().ShowAppOpenAd());
        mediation.FireDisplayed(Format::AppOpen);
        mediation.FireRevenuePaid(Format::AppOpen);
        mediation.Hide(Format::AppOpen);
        Frames(1);
        // With the next ad loaded, a refusal afterwards can only come from the lock and not from a
        // missing ad.
        ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    }
    // Named for the clock the lock waits on: the same Advance releases nothing while the time
    // scale is zero, as one of the cases shows.
    void GameSeconds(double seconds) { Advance(seconds); }
    // Ages the loaded ad by moving the UTC clock forward instead of changing the ad. No Advance is
    // involved, so a refusal after this comes from the age alone.
    void LoadedAgo(std::chrono::seconds age) {
        E().GetClock().SetUtcNow(E().GetClock().UtcNow() + age);
    }
};

namespace {

// One row of the table. Rows with `shown` true belong here too: they mark the point from which
// nothing refuses any longer.
struct Refusal {
    // Becomes the suffix of the test's name, so googletest needs it unique and without spaces or
    // punctuation.
    const char* name;
    // Receives the fixture as an argument because the table is built before any fixture object
    // exists.
    std::function<void(MAXAdsManagerAppOpenTest&)> before;
    bool shown;
};

// A class of its own, so that the plain TEST_F tests further down can use the base fixture without
// a parameter.
class MAXAdsManagerAppOpenShowTest : public MAXAdsManagerAppOpenTest, public ::testing::WithParamInterface<Refusal> {};

using T = MAXAdsManagerAppOpenTest;

// Many rows come in pairs around a limit: 4.9 s after a close is refused and 5.0 s shows, 1 h 59
// min of age shows and exactly 2 h is refused. A changed limit, or a strict comparison swapped for
// an inclusive one, fails one row of a pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, MAXAdsManagerAppOpenShowTest,
    ::testing::Values(
        Refusal{"NothingHoldsItBack", [](T&) {}, true},
        Refusal{"AdsRemoved", [](T& t) { t.Manager().SetRemovedAds(true); }, false},
        Refusal{"NotLoaded", [](T& t) { t.mediation.ClearReady(sdk::FullScreenFormat::AppOpen); }, false},
        Refusal{"InterstitialOnScreenAfterItsImpression",
                [](T& t) {
                    t.Load(sdk::FullScreenFormat::Interstitial);
                    t.Manager().ShowInterstitialAd("test", nullptr);
                    t.mediation.FireRevenuePaid(sdk::FullScreenFormat::Interstitial);
                    t.Frames(1);
                },
                false},
        Refusal{"InterstitialClosedUnderFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseInterstitialAfterItsImpression());
                    t.GameSeconds(4.9);
                },
                false},
        Refusal{"InterstitialClosedFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseInterstitialAfterItsImpression());
                    t.GameSeconds(5.0);
                },
                true},
        Refusal{"RewardedClosedUnderFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseRewardedAfterItsImpression());
                    t.GameSeconds(4.9);
                },
                false},
        Refusal{"RewardedClosedFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseRewardedAfterItsImpression());
                    t.GameSeconds(5.0);
                },
                true},
        // A late revenue notice holds the lock from its arrival until 5 s after the close, as
        // the count does; one later than that takes nothing, so the count never goes below 0.
        Refusal{"InterstitialPaidTwoSecondsAfterItsCloseUnderFiveGameSecondsAfterTheClose",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseThenPay(sdk::FullScreenFormat::Interstitial, 2.0));
                    t.GameSeconds(2.8);
                },
                false},
        Refusal{"InterstitialPaidTwoSecondsAfterItsCloseFiveGameSecondsAfterTheClose",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseThenPay(sdk::FullScreenFormat::Interstitial, 2.0));
                    t.GameSeconds(3.0);
                },
                true},
        Refusal{"RewardedPaidTwoSecondsAfterItsCloseUnderFiveGameSecondsAfterTheClose",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseThenPay(sdk::FullScreenFormat::Rewarded, 2.0));
                    t.GameSeconds(2.8);
                },
                false},
        Refusal{"RewardedPaidTwoSecondsAfterItsCloseFiveGameSecondsAfterTheClose",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseThenPay(sdk::FullScreenFormat::Rewarded, 2.0));
                    t.GameSeconds(3.0);
                },
                true},
        Refusal{"InterstitialPaidSixSecondsAfterItsClose",
                [](T& t) { ASSERT_NO_FATAL_FAILURE(t.CloseThenPay(sdk::FullScreenFormat::Interstitial, 6.0)); },
                true},
        Refusal{"TimeScaleZeroSinceTheClose",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.CloseInterstitialAfterItsImpression());
                    // Set after the close, so the release is already pending when game time stops.
                    // The 60 s that follow are twelve times the wait and still do not end it.
                    t.E().GetClock().SetTimeScale(0.0f);
                    t.Advance(60.0);
                },
                false},
        Refusal{"AppOpenClosedUnderFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.ShowAndCloseAppOpen());
                    t.GameSeconds(4.9);
                },
                false},
        Refusal{"AppOpenClosedFiveGameSecondsAgo",
                [](T& t) {
                    ASSERT_NO_FATAL_FAILURE(t.ShowAndCloseAppOpen());
                    t.GameSeconds(5.0);
                },
                true},
        Refusal{"AppOpenOnScreen",
                [](T& t) {
                    t.Manager().ShowAppOpenAd();
                    t.mediation.FireDisplayed(sdk::FullScreenFormat::AppOpen);
                    t.Frames(1);
                    // Another ad is made ready, so the refusal must come from the ad on screen and
                    // not from having nothing to show.
                    t.mediation.MakeReady(sdk::FullScreenFormat::AppOpen, MAXAdsManager::Settings().ad_id_appopen);
                },
                false},
        Refusal{"UnlockWithoutBlockHoldsTheLockAtMinusOne",
                [](T& t) {
                    // The lock is a count and only 0 lets an ad through: an unlock with no block
                    // before it leads to 0 - 1 = -1, which refuses just as +1 does.
                    t.Manager().UnlockAppOpenAds();
                    t.GameSeconds(5.0);
                },
                false},
        Refusal{"ABlockBringsMinusOneBackToZero",
                [](T& t) {
                    t.Manager().UnlockAppOpenAds();
                    t.GameSeconds(5.0);
                    // -1 + 1 = 0, so here a block is what allows the ad.
                    t.Manager().BlockAppOpenAds();
                },
                true},
        Refusal{"BlockedUntilUnlocked", [](T& t) { t.Manager().BlockAppOpenAds(); }, false},
        Refusal{"LoadedOneHourFiftyNineMinutesAgo", [](T& t) { t.LoadedAgo(1h + 59min); }, true},
        Refusal{"LoadedTwoHoursAgo", [](T& t) { t.LoadedAgo(2h); }, false},
        Refusal{"LoadedThreeHoursAgo", [](T& t) { t.LoadedAgo(3h); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(MAXAdsManagerAppOpenShowTest, ShowsOnlyWhenNothingRefuses) {
    ASSERT_NO_FATAL_FAILURE(GetParam().before(*this));
    // Many `before` steps load and show ads themselves, so the timeline is emptied and the counts
    // are taken only after them; the checks then see this one request.
    timeline.clear();
    const size_t loads = LoadCount(Format::AppOpen);
    const size_t shows = ShowCount(Format::AppOpen);
    const bool shown = Manager().ShowAppOpenAd();
    EXPECT_EQ(shown, GetParam().shown);
    if (shown) {
        // The SDK is asked first and the hub is told second; a refusal must leave neither entry.
        EXPECT_EQ(timeline, (Strings{"ShowAd app_open", "hub:AppOpenAdReadyToShow"}));
        EXPECT_EQ(mediation.Calls("ShowAd", Format::AppOpen).back().args, (Strings{"app_open", Ids().ad_id_appopen}));
    } else {
        EXPECT_TRUE(timeline.empty());
        EXPECT_EQ(ShowCount(Format::AppOpen), shows);
    }
    EXPECT_EQ(LoadCount(Format::AppOpen), loads) << "a refusal never requests a load";
}

TEST_F(MAXAdsManagerAppOpenTest, AnAdRefusedForItsAgeStaysRefusedUntilANewLoadArrives) {
    LoadedAgo(2h);
    EXPECT_FALSE(Manager().ShowAppOpenAd());
    // Readiness in the SDK does not renew the age; the manager counts it from the loaded notice,
    // which is not sent here.
    mediation.MakeReady(Format::AppOpen, Ids().ad_id_appopen);  // ready, but no loaded notice
    EXPECT_FALSE(Manager().ShowAppOpenAd());
    Manager().LoadAppOpenAd();
    // This completes the request just made, and its loaded notice starts the age again at the
    // moved clock.
    ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    EXPECT_TRUE(Manager().ShowAppOpenAd());
}

TEST_F(MAXAdsManagerAppOpenTest, AHiddenAdTakesTheLockLoadsAgainAndReportsTheClose) {
    ASSERT_TRUE(Manager().ShowAppOpenAd());
    mediation.FireDisplayed(Format::AppOpen);
    Frames(1);
    EXPECT_TRUE(Manager().IsShowingAppOpenAds());
    timeline.clear();
    mediation.Hide(Format::AppOpen);
    Frames(1);
    EXPECT_FALSE(Manager().IsShowingAppOpenAds());
    // The next ad is requested and the banner brought back before the hub reports the close, so
    // listeners run with both already done. The lock is not measured here but in the AppOpenClosed
    // rows of the table.
    EXPECT_EQ(timeline, (Strings{"LoadAd app_open", "ShowBanner " + Ids().ad_id_banner, "hub:AppOpenAdClosed"}));
}

TEST_F(MAXAdsManagerAppOpenTest, ADisplayFailureLoadsAgainAndReleasesTheListenersWithoutTakingTheLock) {
    ASSERT_TRUE(Manager().ShowAppOpenAd());
    timeline.clear();
    mediation.FailDisplay(Format::AppOpen);
    Frames(1);
    // Unlike after a close, no banner call appears; the hub still reports a close, so that
    // listeners waiting for the end of the ad are not left waiting.
    EXPECT_EQ(timeline, (Strings{"LoadAd app_open", "hub:AppOpenAdClosed"}));
    ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    // Asked without any five-second wait: had the failure taken the lock as a close does, this
    // would be refused.
    EXPECT_TRUE(Manager().ShowAppOpenAd()) << "no lock";
}

TEST_F(MAXAdsManagerAppOpenTest, APauseRenamesThePlacementAndTheResumeTriesToShow) {
    EXPECT_EQ(AdsPosition::positionAppOpen(), "app_open");
    E().SetAppPaused(true);
    EXPECT_EQ(AdsPosition::positionAppOpen(), "app_paused");
    EXPECT_EQ(ShowCount(Format::AppOpen), 0u);
    E().SetAppPaused(false);
    // Counted without running a frame, so the show has to be requested within the resume call
    // itself.
    EXPECT_EQ(ShowCount(Format::AppOpen), 1u);
}

TEST_F(MAXAdsManagerAppOpenTest, ComingBackRightAfterClosingAnInterstitialShowsNothing) {
    // The app-open ad from SetUp is still loaded and the pause and resume are those of the test
    // above, so the lock makes the difference. Without it, a player leaving an interstitial could
    // meet a second ad at once.
    ASSERT_NO_FATAL_FAILURE(CloseInterstitialAfterItsImpression());
    E().SetAppPaused(true);
    E().SetAppPaused(false);
    EXPECT_EQ(ShowCount(Format::AppOpen), 0u);
}
