/*
 * Runs the built game scene against simulated analytics, remote configuration, mediation and
 * banner services, and checks how start-up, pausing and ad events depend on one another. Nothing
 * answers by itself: a test starts the scene, delivers each service's answer by hand in the order
 * under study, and then reads the calls, events and saves that the simulators recorded. The fetch
 * follows the analytics answer, and the banners need the fetch answer as well as both ad SDKs.
 * Tests that loop over cases restart the game first, so no state leaks from one case into the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ads/banner_network/admob_ads_manager.h"
#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_position.h"
#include "ads/core/ads_utility.h"
#include "analytics/firebase_controller.h"
#include "platform/engine/prefs.h"
#include "platform/engine/time.h"
#include "platform/engine/ui/button.h"
#include "platform/template/chests/chest.h"
#include "platform/template/pages/page_controller.h"
#include "remote_config/remote_config_controller.h"
#include "startup/user_data.h"
#include "support/game_scene_fixture.h"
#include "ui/pages/ui_chest_panel.h"
#include "ui/pages/ui_main_menu.h"

using Format = sdk::FullScreenFormat;

class GameFlowTest : public GameSceneTest {
protected:
    bool Logged(const std::string& event) const {
        const auto names = analytics.EventNames();
        return std::find(names.begin(), names.end(), event) != names.end();
    }
};

TEST_F(GameFlowTest, TheStartUpRunsWithinTheSceneFrameInItsOrder) {
    // A value other than 60 is set beforehand, so the 60 read below must come from the start-up
    // itself.
    engine::Time::SetTargetFrameRate(30);
    StartGameScene();

    EXPECT_EQ(engine->GetClock().FrameCount(), 0) << "no frame has run yet";
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    EXPECT_EQ(AdsPosition::positionBanner(), "banner_gameplay");
    EXPECT_EQ(AdsPosition::positionAppOpen(), "app_open");
    EXPECT_TRUE(UserData::IsLoaded());
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_TRUE(mediation.InitializeRequested());
    EXPECT_TRUE(Network().Calls().empty()) << "the banner network waits for the mediation SDK";
    EXPECT_EQ(analytics.PendingDependencyChecks(), 1u);
    EXPECT_EQ(remoteConfig.FetchCount(), 0) << "remote configuration waits for analytics";
    ASSERT_TRUE(scene.loadingView);
    EXPECT_TRUE(scene.loadingView->IsShowing());
    EXPECT_TRUE(scene.loadingView->startLoading);
}

TEST_F(GameFlowTest, RemovedAdsAreSwitchedOffAtEveryStartWhateverTheRecordSays) {
    UserData::Load(false);
    // Both sources of the setting are turned on, the saved record here and the class-level flag
    // after the restart. The interstitial that still shows at the end proves that neither survives
    // the start.
    UserData::current().removedAds = true;
    UserData::Save();
    RestartGameScene();
    AdsUtility::SetRemovedAds(true);  // as a previous owner of this run might have left it

    StartGameScene();
    StartMediationSdk();
    Advance(10.0);
    LoadFullScreen(Format::Interstitial);
    scene.gameFlow->ShowInterAds();
    EXPECT_EQ(CallCount("ShowAd", Format::Interstitial), 1u);
}

TEST_F(GameFlowTest, AnalyticsReadinessStartsRemoteConfigurationAndNamesTheUser) {
    E().GetDevice().SetUniqueIdentifier("device-42");
    StartGameScene();
    // Three seconds without an answer show that the fetch waits for the dependency check and not
    // for a delay.
    Advance(3.0);
    EXPECT_EQ(remoteConfig.FetchCount(), 0);
    EXPECT_FALSE(analytics.UserId().has_value());

    AnswerAnalytics();
    EXPECT_EQ(remoteConfig.FetchCount(), 1);
    EXPECT_EQ(analytics.UserId(), std::optional<std::string>("device-42"));
}

TEST_F(GameFlowTest, AnalyticsReadyBeforeTheSceneContinuesAtOnce) {
    // The controller is already ready when the scene is built, so the fetch must be requested
    // during the build; no frame runs between the start and the checks.
    MakeAnalyticsReady();
    StartGameScene();
    EXPECT_EQ(remoteConfig.FetchCount(), 1);
    EXPECT_TRUE(analytics.UserId().has_value());
}

TEST_F(GameFlowTest, BannersGetTheTwoFixedChainsWhateverTheFetchBrings) {
    const std::string remoteAdaptive = "ca-app-pub-9/remote-a1\nca-app-pub-9/remote-a2";
    const std::string remoteCollapsible = "ca-app-pub-9/remote-c1";
    for (auto answer : {sim::FetchAnswer::Success, sim::FetchAnswer::Failure, sim::FetchAnswer::Throttled}) {
        SCOPED_TRACE(static_cast<int>(answer));
        RestartGameScene();
        // Set after the restart, because that builds a new remote configuration service and would
        // drop values given to the old one.
        remoteConfig.SetRemoteValue("admobAdaptiveBannerIdChain", remoteAdaptive);
        remoteConfig.SetRemoteValue("admobCollapsibleBannerIdChain", remoteCollapsible);
        StartGameScene();
        AnswerAnalytics();
        AnswerFetch(answer);
        // A view id of 0 means that no such banner has been requested. At this point the fetch is
        // answered but neither ad SDK has started.
        EXPECT_EQ(AdaptiveView(), 0) << "the banners wait for both SDKs";
        StartMediationSdk();
        StartBannerNetworkSdk();

        ASSERT_NE(AdaptiveView(), 0);
        EXPECT_EQ(AdUnitOf(AdaptiveView()), GameFlow::kAdaptiveBannerIdChain);
        // The collapsible banner may be requested later than the adaptive one, so frames run for
        // up to six real seconds until it appears.
        ASSERT_TRUE(RunUntil([this] { return CollapsibleView() != 0; }, 6.0));
        EXPECT_EQ(AdUnitOf(CollapsibleView()), GameFlow::kCollapsibleBannerIdChain);
        EXPECT_EQ(AdMobAdsManager::Instance().idChainAdaptiveBanner.ids,
                  std::vector<std::string>{GameFlow::kAdaptiveBannerIdChain});
        EXPECT_EQ(RemoteConfigController::Settings().admobCollapsibleBannerIdChain,
                  GameFlow::kCollapsibleBannerIdChain);
        // Just the successful answer brings values to cache. The stored text is then the remote
        // chain while the settings in use hold the fixed one, so the override must not be written
        // back to the cache.
        if (answer == sim::FetchAnswer::Success) {
            EXPECT_EQ(engine::Prefs::GetString("admobAdaptiveBannerIdChain"), remoteAdaptive)
                << "the cache keeps what was fetched";
        }
    }
}

TEST_F(GameFlowTest, AFailedAnalyticsCheckLeavesBannersUninitialisedWhileFullScreenAdsWork) {
    StartGameScene();
    AnswerAnalytics(sdk::DependencyStatus::UnavailableInvalid);
    StartMediationSdk();
    StartBannerNetworkSdk();
    // Twenty seconds leave room for a delayed fetch or banner request, so the absences checked
    // below are not merely a matter of timing.
    Advance(20.0);

    EXPECT_EQ(remoteConfig.FetchCount(), 0);
    EXPECT_FALSE(analytics.UserId().has_value());
    EXPECT_EQ(Network().LastView(), 0) << "no banner is ever requested";
    EXPECT_TRUE(AdsUtility::useMaxBanner()) << "the banner routine never ran";
    EXPECT_TRUE(mediation.Calls("CreateBanner").empty());

    LoadFullScreen(Format::Interstitial);
    LoadFullScreen(Format::Rewarded);
    scene.gameFlow->ShowInterAds();
    EXPECT_EQ(CallCount("ShowAd", Format::Interstitial), 1u);
    WatchFullScreen(Format::Interstitial);
    scene.gameFlow->ShowRewardAds();
    EXPECT_EQ(CallCount("ShowAd", Format::Rewarded), 1u);
}

TEST_F(GameFlowTest, APauseSavesTheRecordAndFlushesTheStoreAndAResumeSavesNothing) {
    StartGameScene();
    Frames(1);
    engine::Prefs::SetInt("written_elsewhere", 7);
    // Taken after the start-up and one frame, so that the sums below count the saves of the pause
    // and the quit alone.
    const int saves = store->SaveCount();

    E().SetAppPaused(true);
    EXPECT_EQ(store->SaveCount(), saves + 2) << "the record's own flush, then the store once more";
    EXPECT_TRUE(store->SavedSnapshot().contains(UserData::kKey));
    EXPECT_TRUE(store->SavedSnapshot().contains("written_elsewhere"));

    // Changed after the pause had flushed: it must stay out of the saved snapshot through the
    // resume and reach it at the quit.
    engine::Prefs::SetInt("written_after_the_pause", 1);
    E().SetAppPaused(false);
    Frames(1);
    EXPECT_EQ(store->SaveCount(), saves + 2);
    EXPECT_FALSE(store->SavedSnapshot().contains("written_after_the_pause"));

    E().Quit();
    // The quit saves twice as the pause did, giving saves + 2 + 2.
    EXPECT_EQ(store->SaveCount(), saves + 4);
    // The restart builds its store from the saved snapshot, so the value read next was really
    // flushed and not just held in memory.
    RestartGameScene();
    EXPECT_EQ(engine::Prefs::GetInt("written_after_the_pause"), 1);
    UserData::Load(false);
    EXPECT_EQ(UserData::current().sessionCount, 2) << "the first session was saved";
}

TEST_F(GameFlowTest, ImpressionsAreLoggedUnderThePlacementOfTheLastRequest) {
    struct Case {
        Format format;
        std::string event;
    };
    // Each placement is reached through the UI that requests it: the menu's play button for the
    // interstitial and the chest panel's ad button for the rewarded ad.
    for (const Case& c :
         {Case{Format::Interstitial, "inter_mainmenu_play"}, Case{Format::Rewarded, "reward_chest_unlock"}}) {
        SCOPED_TRACE(c.event);
        RestartGameScene();
        StartGameScene();
        StartAllServices();
        Advance(10.0);

        auto& ui = E().CreateObject("UI");
        auto& controller = ui.AddComponent<tmpl::PageController>();
        auto& menuObject = E().CreateObject("UIMainMenu", &ui);
        // The menu object stays inactive while its component is added and its button assigned; the
        // controller is initialised and the page shown after that.
        menuObject.SetActive(false);
        auto& menu = menuObject.AddComponent<UIMainMenu>();
        menu.playButton =
            engine::Ref<engine::Button>(E().CreateObject("Play", &menuObject).AddComponent<engine::Button>());
        controller.Initialise();
        tmpl::PageController::ShowPage<UIMainMenu>();
        auto& chest = E().CreateObject("Chest").AddComponent<tmpl::Chest>();
        auto& panel = E().CreateObject("ChestPanel").AddComponent<UIChestPanel>();
        panel.chest = engine::Ref<tmpl::Chest>(chest);

        LoadFullScreen(c.format);
        if (c.format == Format::Interstitial) {
            menu.playButton->Click();
        } else {
            panel.OnAdButtonClicked();
        }
        ASSERT_EQ(CallCount("ShowAd", c.format), 1u);
        EXPECT_FALSE(Logged(c.event)) << "logged at the impression, not at the request";
        WatchFullScreen(c.format);

        const auto names = analytics.EventNames();
        const auto at = std::find(names.begin(), names.end(), c.event);
        ASSERT_NE(at, names.end());
        // The event must have a predecessor, or at - 1 below would step before the start of the
        // list.
        ASSERT_NE(at, names.begin());
        EXPECT_EQ(*(at - 1), "ad_paid") << "after the revenue report";
        EXPECT_EQ(std::count(names.begin(), names.end(), c.event), 1);
    }
}

TEST_F(GameFlowTest, OnceTheSceneHasGoneLateContinuationsAndCoverEventsDoNothing) {
    StartGameScene();
    E().LoadScene("Elsewhere");
    // The old scene's objects are gone once this frame has run, and the references to them then
    // test as false.
    Frames(1);
    ASSERT_FALSE(scene.gameFlow);
    ASSERT_FALSE(scene.loadingView);

    // The dependency check outlives the scene that was waiting for it. Its answer must not start a
    // fetch on behalf of the destroyed flow.
    AnswerAnalytics();
    EXPECT_EQ(remoteConfig.FetchCount(), 0);
    AdsEventManager::NotifyEventAppOpenAdReadyToShow();
    AdsEventManager::NotifyEventAppOpenAdClosed();
    // The placement is class-level state and becomes the end of the event name, so "late" is
    // logged as "inter_late".
    AdsPosition::positionInterstitial() = "late";
    AdsEventManager::NotifyEventInterstitialAdRecordImpression();
    EXPECT_TRUE(Logged("inter_late")) << "impressions need nothing of the scene";
}

TEST_F(GameFlowTest, ARestartStartsEveryServiceAfreshSoTheAnswersReachTheNewRun) {
    StartGameScene();
    // Given to the old run's service on purpose; the last check shows that it did not carry over.
    remoteConfig.SetRemoteValue("interstitialAd_Interval", "99");
    ASSERT_EQ(analytics.PendingDependencyChecks(), 1u);
    RestartGameScene();
    EXPECT_EQ(analytics.PendingDependencyChecks(), 0u) << "the old run's check went with it";
    EXPECT_TRUE(analytics.Events().empty());

    StartGameScene();
    // This helper expects a pending check, so it also proves that the new scene asked for one of
    // its own.
    AnswerAnalytics();
    EXPECT_TRUE(FirebaseController::Instance().IsReady());
    EXPECT_EQ(remoteConfig.FetchCount(), 1);
    AnswerFetch();
    EXPECT_NE(remoteConfig.GetString("interstitialAd_Interval"), "99") << "a fresh service holds no remote values";
}
