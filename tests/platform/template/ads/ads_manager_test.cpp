/*
 * Drives the static AdsManager through a fake provider that writes down each call it receives. A
 * test registers the fake under Dummy, initialises the manager with a route for each ad kind, then
 * shows ads and ends them through the manager's own callback entry points. The manager holds one
 * run's handlers and settings, so a test that needs a second set-up calls RestartApp first.
 * Outcomes are collected in vectors, which makes a missing, repeated or wrong answer visible in a
 * single comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/template/ads/ads_manager.h"
#include "support/engine_fixture.h"

using tmpl::AdProvider;
using tmpl::AdsManager;
using tmpl::AdsSettings;
using tmpl::AdType;

namespace {

// A provider that records what the manager asks of it and loads when told to.
class FakeHandler : public tmpl::AdProviderHandler {
public:
    using AdProviderHandler::AdProviderHandler;

    // Reports ready before returning, so the manager's first ad requests happen inside
    // AdsManager::Initialise and follow "Initialise" directly in the call list. The settings are
    // stored first, so they are in place by the time the manager reacts.
    void Initialise(std::shared_ptr<const AdsSettings> settings) override {
        calls.push_back("Initialise");
        StoreAdsSettings(std::move(settings));
        OnProviderInitialised();
    }
    void ShowBanner() override { calls.push_back("ShowBanner"); }
    void HideBanner() override { calls.push_back("HideBanner"); }
    void DestroyBanner() override { calls.push_back("DestroyBanner"); }
    // Loading ends within the request itself: with fills true the ad is ready on return, with
    // fills false it stays unloaded. Tests therefore never have to wait for an ad.
    void RequestInterstitial() override {
        calls.push_back("RequestInterstitial");
        interstitialLoaded = fills;
    }
    bool IsInterstitialLoaded() override { return interstitialLoaded; }
    // The callback is dropped, so a show never ends by itself; the tests end it through the
    // manager's Run...Callback or OnAdClosed. The loaded flag also stays set, so a later show
    // still finds an ad.
    void ShowInterstitial(InterstitialCallback) override { calls.push_back("ShowInterstitial"); }
    void RequestRewardedVideo() override {
        calls.push_back("RequestRewardedVideo");
        rewardedLoaded = fills;
    }
    bool IsRewardedVideoLoaded() override { return rewardedLoaded; }
    void ShowRewardedVideo(RewardedVideoCallback) override { calls.push_back("ShowRewardedVideo"); }

    std::vector<std::string> calls;
    bool fills = true;
    bool interstitialLoaded = false;
    bool rewardedLoaded = false;
};

std::unique_ptr<tmpl::AdProviderHandler> MakeFake(AdProvider provider) { return std::make_unique<FakeHandler>(provider); }

// Each kind gets its own provider; None leaves that kind without one, so its calls should reach no
// handler.
AdsSettings Route(AdProvider banner, AdProvider interstitial, AdProvider rewarded) {
    AdsSettings settings;
    settings.bannerType = banner;
    settings.interstitialType = interstitial;
    settings.rewardedVideoType = rewarded;
    return settings;
}

}  // namespace

class AdsManagerTest : public EngineTest {
protected:
    // The cast is valid because MakeFake builds nothing but FakeHandler, and Dummy must not
    // already hold another handler, as a second registration is refused. The reference is good
    // only until RestartApp, after which the manager has no handler for Dummy.
    FakeHandler& RegisterFake() {
        AdsManager::RegisterHandler(AdProvider::Dummy, &MakeFake);
        return *static_cast<FakeHandler*>(AdsManager::GetHandler(AdProvider::Dummy));
    }
    // Every outcome the callbacks of one show delivered.
    std::function<void(bool)> Record(std::vector<bool>& outcomes) {
        // The vector is captured by reference, so it must outlive the show whose callback this is.
        return [&outcomes](bool outcome) { outcomes.push_back(outcome); };
    }
};

TEST_F(AdsManagerTest, RoutesEachKindToTheProviderItsSettingsChooseAndRequestsItsAdsOnceReady) {
    FakeHandler& fake = RegisterFake();
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
    // Only rewarded video is routed to the fake, so becoming ready leads to one request and none
    // for an interstitial.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Initialise", "RequestRewardedVideo"}));
    ASSERT_TRUE(fake.AdsSettingsAsset());
    // Pointers are compared: the handler and the manager must share one settings object, not hold
    // equal copies.
    EXPECT_EQ(fake.AdsSettingsAsset(), AdsManager::Settings());

    AdsManager::ShowBanner();
    AdsManager::RequestInterstitial();
    std::vector<bool> interstitial;
    AdsManager::ShowInterstitial(Record(interstitial));
    EXPECT_EQ(interstitial, std::vector<bool>{false});
    EXPECT_FALSE(AdsManager::IsInterstitialLoaded());
    EXPECT_TRUE(AdsManager::IsRewardedVideoLoaded());
    EXPECT_EQ(fake.calls.size(), 2u) << "kinds on no provider reach no handler";
}

TEST_F(AdsManagerTest, EachShowsCallbackRunsOnceWithHowItEnded) {
    // Lets both ad kinds go through the same endings. The lambdas below capture nothing, which is
    // what allows them to convert to plain function pointers.
    struct Kind {
        AdType type;
        void (*show)(std::function<void(bool)>);
        void (*run)(bool);
    };
    const Kind kinds[] = {
        {AdType::Interstitial, [](std::function<void(bool)> c) { AdsManager::ShowInterstitial(std::move(c)); },
         &AdsManager::RunInterstitialCallback},
        {AdType::RewardedVideo, [](std::function<void(bool)> c) { AdsManager::ShowRewardedVideo(std::move(c), true); },
         &AdsManager::RunRewardedVideoCallback},
    };
    struct Ending {
        const char* what;
        std::function<void(const Kind&)> end;
        bool outcome;
    };
    // In the first ending the close comes after the outcome and must not add a false to the true
    // already delivered. In the last the close is the only signal, so it has to deliver the false
    // itself.
    const Ending endings[] = {
        {"success, then the close", [](const Kind& k) { k.run(true); AdsManager::OnAdClosed(AdProvider::Dummy, k.type); }, true},
        {"failure", [](const Kind& k) { k.run(false); AdsManager::OnAdClosed(AdProvider::Dummy, k.type); }, false},
        {"a close without an outcome", [](const Kind& k) { AdsManager::OnAdClosed(AdProvider::Dummy, k.type); }, false},
    };
    FakeHandler& fake = RegisterFake();
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::Dummy, AdProvider::Dummy));
    for (const Kind& kind : kinds) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(tmpl::AdTypeName(kind.type)) + ": " + ending.what);
            // Without this, the request made at start-up or after the previous ending could
            // satisfy the check on the last call below.
            fake.calls.clear();
            std::vector<bool> outcomes;
            kind.show(Record(outcomes));
            EXPECT_TRUE(outcomes.empty()) << "the show is on screen";
            ending.end(kind);
            kind.run(true);  // a late button press finds no callback left
            EXPECT_EQ(outcomes, std::vector<bool>{ending.outcome});
            const std::string request =
                kind.type == AdType::Interstitial ? "RequestInterstitial" : "RequestRewardedVideo";
            EXPECT_EQ(fake.calls.back(), request) << "every close asks for the next ad";
        }
    }
}

TEST_F(AdsManagerTest, WithNoVideoToShowTheCallbackGetsFalseAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool showErrorMessage;
    };
    // The whole log line is built here because the log is counted by exact text, prefix included.
    const std::string message = std::string("[AdsManager]: ") + AdsManager::kNoVideoMessage;
    const Case cases[] = {
        {"before the module is initialised", [] {}, true},
        {"with rewarded video on no provider",
         [] { AdsManager::Initialise(Route(AdProvider::Dummy, AdProvider::Dummy, AdProvider::None)); }, true},
        {"with nothing loaded",
         [this] {
             // Has to come before Initialise, which makes the fake request its video at once; set
             // later, the video would already be loaded.
             RegisterFake().fills = false;
             AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
         },
         true},
        {"with nothing loaded, quietly",
         [this] {
             RegisterFake().fills = false;
             AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager takes its settings once per run, so without a restart the second and later
        // cases would keep the set-up of an earlier one.
        RestartApp();
        c.setUp();
        std::vector<bool> outcomes;
        AdsManager::ShowRewardedVideo(Record(outcomes), c.showErrorMessage);
        EXPECT_EQ(outcomes, std::vector<bool>{false});
        // The count is for this case alone: the three cases before the quiet one log the line, yet
        // that one expects 0, so the log has to start afresh with each restart.
        EXPECT_EQ(logs->Count(message), c.showErrorMessage ? 1u : 0u);
    }
    // The failed show asked for a video, so the next one can succeed.
    auto& fake = *static_cast<FakeHandler*>(AdsManager::GetHandler(AdProvider::Dummy));
    EXPECT_EQ(fake.calls.back(), "RequestRewardedVideo");
}

TEST_F(AdsManagerTest, ASecondShowWhileOneIsOnScreenIsAnsweredFalseAndTheFirstKeepsItsCallback) {
    RegisterFake();
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
    std::vector<bool> first, second;
    AdsManager::ShowRewardedVideo(Record(first), true);
    AdsManager::ShowRewardedVideo(Record(second), true);
    // The second show is answered before the first has ended, and the true that follows goes to
    // the first alone. Had the second replaced the stored callback, the first would never hear its
    // outcome.
    EXPECT_EQ(second, std::vector<bool>{false});
    AdsManager::RunRewardedVideoCallback(true);
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_TRUE(logs->Contains("[AdsManager]: A rewarded video is already on screen"));
}

TEST_F(AdsManagerTest, HandlersAndSettingsAreTakenOncePerRun) {
    FakeHandler& fake = RegisterFake();
    AdsManager::RegisterHandler(AdProvider::Dummy, &MakeFake);
    // The same address shows that the second registration left the first handler in place, which
    // also keeps the reference held here valid.
    EXPECT_EQ(AdsManager::GetHandler(AdProvider::Dummy), &fake);
    EXPECT_TRUE(logs->Contains("[AdsManager]: Provider Dummy already has a handler"));

    AdsManager::Initialise(Route(AdProvider::Dummy, AdProvider::None, AdProvider::None));
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
    EXPECT_TRUE(logs->Contains("[AdsManager]: Module is already initialized"));
    // The first route wins: the banner stays on Dummy, and no "RequestRewardedVideo" appears, as
    // it would had the second route been taken. A banner alone leads to no request at start-up.
    EXPECT_EQ(AdsManager::Settings()->bannerType, AdProvider::Dummy);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"Initialise"});

    RestartApp();
    // From here on fake must not be used, as the manager no longer holds its handler.
    EXPECT_EQ(AdsManager::GetHandler(AdProvider::Dummy), nullptr);
    EXPECT_FALSE(AdsManager::IsInitialised());
    // A handler registered after the module started is initialised at once.
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
    EXPECT_EQ(RegisterFake().calls, (std::vector<std::string>{"Initialise", "RequestRewardedVideo"}));
}

TEST_F(AdsManagerTest, AFactoryThatMakesNoHandlerOfTheKindIsRefused) {
    // Three refusals, each logging one error: a factory that returns null, a null factory, and a
    // handler made for None while Dummy was asked for. The provider stays without a handler
    // throughout.
    AdsManager::RegisterHandler(AdProvider::Dummy, [](AdProvider) { return std::unique_ptr<tmpl::AdProviderHandler>(); });
    AdsManager::RegisterHandler(AdProvider::Dummy, nullptr);
    AdsManager::RegisterHandler(AdProvider::Dummy, [](AdProvider) -> std::unique_ptr<tmpl::AdProviderHandler> {
        return std::make_unique<FakeHandler>(AdProvider::None);
    });
    EXPECT_EQ(AdsManager::GetHandler(AdProvider::Dummy), nullptr);
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error).size(), 3u);
}
