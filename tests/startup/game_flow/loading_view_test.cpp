/*
 * Measures when the loading cover lifts and what stays hidden beneath it. A test starts the scene,
 * which opens the cover, lets the mediation SDK report or stay silent, and runs frames until the
 * close callback has noted the times. First sessions lift the cover without trying an app-open ad;
 * later sessions try for one and, if it shows, keep the cover until the ad closes or fails. The
 * banner's visibility is checked against the cover throughout.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/core/ads_utility.h"
#include "platform/engine/time.h"
#include "support/game_scene_fixture.h"

using Format = sdk::FullScreenFormat;

class LoadingViewTest : public GameSceneTest {
protected:
    // Starts the scene and notes the game and real time of the cover's first close.
    void Start() {
        StartGameScene();
        scene.loadingView->OnClose = [this] {
            // Tests go on after the cover has lifted, and the cover can open again for a later ad,
            // so further closes must not overwrite the times.
            if (!closedAtGame) {
                closedAtGame = GameNow();
                closedAtReal = RealNow();
            }
        };
    }
    // Also false once the view has been destroyed, so it can be polled without a check of the
    // scene.
    bool CoverUp() const { return scene.loadingView && scene.loadingView->IsShowing(); }
    // Every app-open attempt asks the SDK whether an ad is ready.
    std::vector<double> AttemptTimes() const {
        std::vector<double> times;
        for (const auto& call : mediation.Calls("IsAdReady", Format::AppOpen)) times.push_back(call.realTime);
        return times;
    }

    std::optional<double> closedAtGame;
    std::optional<double> closedAtReal;
};

constexpr double kFrame = 1.0 / 60.0;

TEST_F(LoadingViewTest, AFirstSessionLiftsTheCoverHalfASecondAfterFourSecondsAndTheSdkReport) {
    struct Case {
        const char* name;
        double sdkReportsAt;  // real seconds
        float timeScale;
        double closesAtGame;
        double closesAtReal;
    };
    // The wait runs in game time: 4 + 0.5 = 4.5 game seconds, which at half speed take 4.5 / 0.5 =
    // 9 real seconds. A report at 7 comes after the four seconds, so the half second counts from
    // its arrival: 7 + one frame + 0.5.
    const Case cases[] = {
        {"early report", 1.0, 1.0f, 4.5, 4.5},
        {"late report", 7.0, 1.0f, 7.5 + kFrame, 7.5 + kFrame},  // the report arrives a frame later
        {"half speed", 1.0, 0.5f, 4.5, 9.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartGameScene();
        // Clearing this one is enough, because the callback tests it alone and then sets both
        // times.
        closedAtGame.reset();
        engine::Time::SetTimeScale(c.timeScale);
        Start();
        Advance(c.sdkReportsAt);
        mediation.CompleteInitialization();
        ASSERT_TRUE(RunUntil([this] { return closedAtGame.has_value(); }, 20.0));
        EXPECT_NEAR(*closedAtGame, c.closesAtGame, 1e-3);
        EXPECT_NEAR(*closedAtReal, c.closesAtReal, 1e-3);
        EXPECT_FALSE(CoverUp());
        EXPECT_TRUE(AttemptTimes().empty()) << "no app-open ad in a first session";
    }
}

TEST_F(LoadingViewTest, TheBannerStaysHiddenUnderTheCoverAndShowsWhenItLifts) {
    Start();
    StartAllServices();
    ASSERT_NE(AdaptiveView(), 0);
    // The banner must have finished loading, or its absence from the screen would say nothing
    // about the cover.
    ASSERT_TRUE(Network().CompleteLoad(AdaptiveView()));
    Frames(1);
    EXPECT_FALSE(OnScreen(AdaptiveView())) << "loaded under the cover";

    ASSERT_TRUE(RunUntil([this] { return !CoverUp(); }, 10.0));
    EXPECT_TRUE(OnScreen(AdaptiveView()));
}

TEST_F(LoadingViewTest, ASilentMediationSdkHoldsTheCoverForTenRealSecondsAtMost) {
    Start();
    ASSERT_TRUE(RunUntil([this] { return !CoverUp(); }, 30.0));
    // Four seconds of minimum wait, the timeout of ten that the log line names, and the closing
    // half second make 14.5 real seconds.
    EXPECT_NEAR(*closedAtReal, 4.0 + LoadingView::kMediationStartTimeout + 0.5, 1e-3);
    EXPECT_EQ(logs->Count("Loading cover: the mediation SDK has not reported its start after 10 real seconds; going "
                          "on without it."),
              1u);
    // Giving up the wait does not mark the ads as initiated.
    EXPECT_FALSE(AdsUtility::IsInitiated());
}

TEST_F(LoadingViewTest, ALaterSessionWithoutAnAppOpenAdMakesSixteenAttemptsThenLifts) {
    // This restarts the game with a saved session count, so it must come before Start(), which
    // builds the scene and hooks its cover.
    StartAfterEarlierSessions();
    Start();
    StartMediationSdk();
    ASSERT_TRUE(RunUntil([this] { return !CoverUp(); }, 20.0));

    const auto attempts = AttemptTimes();
    // Attempts fall at 4.0, 4.25 and so on up to 4.0 + 15 * 0.25 = 7.75, and the cover lifts a
    // quarter second after the last, at 8.0.
    ASSERT_EQ(attempts.size(), 16u);
    EXPECT_NEAR(attempts.front(), 4.0, 1e-3);
    for (size_t i = 1; i < attempts.size(); ++i) EXPECT_NEAR(attempts[i] - attempts[i - 1], 0.25, 1e-3);
    EXPECT_NEAR(*closedAtReal - attempts.back(), 0.25, 1e-3);
    EXPECT_EQ(logs->Count("SHOW APP OPEN SUCCEEDED"), 0u);
    Advance(10.0);
    EXPECT_EQ(AttemptTimes().size(), 16u) << "the routine has ended";
}

TEST_F(LoadingViewTest, ALaterSessionShowsAReadyAppOpenAdAndKeepsTheCoverUpUntilItCloses) {
    // With 0 the ad is loaded before the first attempt, which succeeds, making one attempt in
    // total. With 4 it loads after four failures and the fifth attempt shows it.
    for (size_t failedFirst : {0u, 4u}) {
        SCOPED_TRACE(failedFirst);
        RestartGameScene();
        StartAfterEarlierSessions();
        Start();
        StartAllServices();
        ASSERT_TRUE(Network().CompleteLoad(AdaptiveView()));
        if (failedFirst == 0) LoadFullScreen(Format::AppOpen);
        // In the ready case the count to reach is raised to 1, since waiting for zero attempts
        // would return at once.
        ASSERT_TRUE(RunUntil([&] { return AttemptTimes().size() >= std::max<size_t>(failedFirst, 1); }, 10.0));
        if (failedFirst > 0) LoadFullScreen(Format::AppOpen);  // the ad arrives within the window
        ASSERT_TRUE(RunUntil([this] { return CallCount("ShowAd", Format::AppOpen) == 1; }, 2.0));

        EXPECT_EQ(AttemptTimes().size(), failedFirst + 1);
        EXPECT_EQ(logs->Count("SHOW APP OPEN SUCCEEDED"), 1u);
        const auto warnings = logs->Texts(engine::LogLevel::Warning);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), "SHOW APP OPEN SUCCEEDED"), warnings.end());
        mediation.FireDisplayed(Format::AppOpen);
        mediation.FireRevenuePaid(Format::AppOpen);
        // Far longer than the attempts could last, so a timer that closed the cover behind the ad
        // would be caught.
        Advance(30.0);
        EXPECT_TRUE(CoverUp()) << "the cover waits for the ad";
        EXPECT_TRUE(scene.loadingView->startLoading) << "still the start-up cover";
        EXPECT_FALSE(OnScreen(AdaptiveView()));

        mediation.Hide(Format::AppOpen);
        Frames(1);
        EXPECT_FALSE(CoverUp());
        EXPECT_TRUE(OnScreen(AdaptiveView()));
        EXPECT_EQ(logs->Count("SHOW APP OPEN SUCCEEDED"), 1u);
    }
}

TEST_F(LoadingViewTest, AnAppOpenAdThatFailsToDisplayLiftsTheStartUpCover) {
    StartAfterEarlierSessions();
    Start();
    StartMediationSdk();
    LoadFullScreen(Format::AppOpen);
    ASSERT_TRUE(RunUntil([this] { return CallCount("ShowAd", Format::AppOpen) == 1; }, 6.0));
    EXPECT_TRUE(CoverUp());
    // A failed display brings no later hide, so the failure itself has to lift the cover.
    mediation.FailDisplay(Format::AppOpen);
    Frames(1);
    EXPECT_FALSE(CoverUp());
}

TEST_F(LoadingViewTest, AnAppOpenAdOnReturningFromTheBackgroundComesUnderAnAdCover) {
    Start();
    StartAllServices();
    ASSERT_TRUE(Network().CompleteLoad(AdaptiveView()));
    ASSERT_TRUE(RunUntil([this] { return !CoverUp(); }, 10.0));
    LoadFullScreen(Format::AppOpen);
    ASSERT_TRUE(OnScreen(AdaptiveView()));

    // The start-up cover has already gone, so a cover seen after this pause and resume was opened
    // for the ad.
    E().SetAppPaused(true);
    E().SetAppPaused(false);  // the mediation manager shows the app-open ad
    ASSERT_EQ(CallCount("ShowAd", Format::AppOpen), 1u);
    EXPECT_TRUE(CoverUp());
    EXPECT_FALSE(scene.loadingView->startLoading) << "opened as the ad's cover";
    EXPECT_FALSE(OnScreen(AdaptiveView()));

    WatchFullScreen(Format::AppOpen);
    EXPECT_FALSE(CoverUp());
    EXPECT_TRUE(OnScreen(AdaptiveView()));
}
