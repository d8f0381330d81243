/*
 * Drives a game scene whose ad services are simulators that answer when told to. Installing puts
 * them into the current run's SDK registry, building creates the scene, and each helper then
 * delivers one answer and runs a frame so that its effects arrive. Helpers expect their request to
 * be pending, so calling one too early fails the test. The remaining methods run frames up to a
 * condition or read times, banner views and recorded calls.
 */
#include "support/game_scene_fixture.h"

#include <gtest/gtest.h>

#include "platform/engine/time.h"
#include "platform/sdk/sdk_registry.h"
#include "startup/user_data.h"

GameSceneTest::GameSceneTest() { InstallAds(); }

// The engine must end here: this class's simulators are destroyed before the base destructor runs,
// while the registry still points to them.
GameSceneTest::~GameSceneTest() { engine.reset(); }

void GameSceneTest::InstallAds() {
    auto& registry = sdk::SdkRegistry::Current();
    registry.mediation = &mediation;
    registry.bannerNetwork = network_.get();
}

void GameSceneTest::RestartGameScene() {
    // Ends the old engine first, so nothing is still using the banner network when it is replaced.
    RestartGame();
    network_ = std::make_unique<sim::SimBannerNetworkSdk>();
    mediation.Reset();
    InstallAds();
    scene = {};
}

void GameSceneTest::StartAfterEarlierSessions(int sessions) {
    // A save without a loaded record does nothing, hence the load. The next run adds itself to the
    // saved number, so 5 earlier sessions would make it the sixth.
    UserData::Load(false);
    UserData::current().sessionCount = sessions;
    UserData::Save();
    RestartGameScene();
}

GameScene& GameSceneTest::StartGameScene() {
    scene = GameScene::Build(E());
    return scene;
}

void GameSceneTest::AnswerAnalytics(sdk::DependencyStatus status) {
    EXPECT_TRUE(analytics.ResolveDependencyCheck(status)) << "no dependency check pending";
    Frames(1);
}

void GameSceneTest::AnswerFetch(sim::FetchAnswer answer) {
    EXPECT_TRUE(remoteConfig.AnswerFetch(answer)) << "no fetch pending";
    Frames(1);
}

void GameSceneTest::StartMediationSdk(const sdk::SdkConfiguration& configuration) {
    EXPECT_TRUE(mediation.CompleteInitialization(configuration)) << "the mediation SDK was not started";
    Frames(1);
}

void GameSceneTest::StartBannerNetworkSdk() {
    EXPECT_TRUE(Network().CompleteInitialization()) << "the banner network was not started";
    Frames(1);  // the posted completion runs
}

void GameSceneTest::StartAllServices() {
    // The fetch is requested once analytics has answered, so these two cannot change places.
    AnswerAnalytics();
    AnswerFetch();
    StartMediationSdk();
    StartBannerNetworkSdk();
}

void GameSceneTest::LoadFullScreen(Format format) {
    EXPECT_TRUE(mediation.CompleteLoad(format)) << "no load pending of " << sdk::FullScreenFormatName(format);
    Frames(1);
}

void GameSceneTest::WatchFullScreen(Format format) {
    EXPECT_TRUE(mediation.FireDisplayed(format)) << "nothing shown of " << sdk::FullScreenFormatName(format);
    mediation.FireRevenuePaid(format);
    if (format == Format::Rewarded) mediation.FireReward(format);
    mediation.Hide(format);
    Frames(1);
    Advance(0.5);  // a reward is handed over a quarter of a second after its notice
}

bool GameSceneTest::RunUntil(const std::function<bool()>& condition, double limit) {
    const double start = RealNow();
    // The condition is tested before the limit, so one that already holds runs no frame, and one
    // met by the last frame still counts.
    while (!condition()) {
        if (RealNow() - start >= limit) return false;
        Frames(1);
    }
    return true;
}

double GameSceneTest::RealNow() const { return engine->GetClock().RealTime(); }

double GameSceneTest::GameNow() const { return engine->GetClock().GameTime(); }

int GameSceneTest::NewestView(bool collapsible) const {
    for (int id = Network().LastView(); id > 0; --id) {
        const auto view = Network().View(id);
        if (!view || view->requests.empty()) continue;
        // A request with extras marks a collapsible banner and one without an adaptive banner.
        // Searching down from the last id finds the newest match, judged by its latest request; 0
        // means none.
        if (view->requests.back().extras.empty() != collapsible) return id;
    }
    return 0;
}

int GameSceneTest::AdaptiveView() const { return NewestView(false); }

int GameSceneTest::CollapsibleView() const { return NewestView(true); }

std::string GameSceneTest::AdUnitOf(int view) const {
    const auto state = Network().View(view);
    return state ? state->adUnitId : "<no view>";
}

bool GameSceneTest::OnScreen(int view) const {
    const auto state = Network().View(view);
    return state && state->OnScreen();
}

size_t GameSceneTest::CallCount(const std::string& name, Format format) const {
    return mediation.Calls(name, format).size();
}
