/*
 * Drives the dummy ad handler both alone and through the ads manager, using a panel whose buttons
 * are clicked in place of a real ad. Initialising the handler builds the panel if some ad kind is
 * routed to the dummy provider and the manager's settings hold a canvas. Requests and shows then
 * go to the handler, clicks on the panel close the ads, and the manager's loaded, displayed and
 * closed events are written to `reports`. Handlers must be registered before the manager is
 * initialised for calls to travel through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/core/ad_dummy_handler.h"
#include "platform/template/ads/ads_manager.h"
#include "platform/template/ads/monetization.h"
#include "support/engine_fixture.h"

using tmpl::AdDummyController;
using tmpl::AdProvider;
using tmpl::AdsManager;
using tmpl::AdsSettings;
using tmpl::AdType;

namespace {
// Both lines are compared in full, so they have to match the logged text character for character.
constexpr const char* kVerboseLine = "[AdsManager]: Module Dummy has initialized!";
constexpr const char* kNoCanvasLine = "[AdsManager]: Dummy controller can't be null!";

// Chooses a provider for each ad kind. Without `withCanvas` the canvas entry keeps its default,
// the state in which a handler that needs a panel logs kNoCanvasLine.
AdsSettings Route(AdProvider banner, AdProvider interstitial, AdProvider rewarded, bool withCanvas = true) {
    AdsSettings settings;
    settings.bannerType = banner;
    settings.interstitialType = interstitial;
    settings.rewardedVideoType = rewarded;
    if (withCanvas) settings.dummyContainer.dummyCanvas = AdDummyController::CanvasPrefab();
    return settings;
}
}  // namespace

class AdDummyHandlerTest : public EngineTest {
protected:
    // Subscribes before any handler exists, so that nothing reported during start-up is missed. An
    // entry reads like "loaded Dummy Interstitial".
    AdDummyHandlerTest() {
        tmpl::Monetization::SetVerboseLogging(true);
        // The same pointer is the callback's owner and the first word of the entry. It is captured
        // by value and points to a string literal, which lives as long as the program.
        auto note = [this](const char* what) {
            return AdsManager::AdEvent::Handler::FromCallable(what, [this, what](AdProvider provider, AdType type) {
                reports.push_back(std::string(what) + " " + std::string(tmpl::AdProviderName(provider)) + " " +
                                  std::string(tmpl::AdTypeName(type)));
            });
        };
        AdsManager::AdLoadedEvent().Subscribe(note("loaded"));
        AdsManager::AdDisplayedEvent().Subscribe(note("displayed"));
        AdsManager::AdClosedEvent().Subscribe(note("closed"));
    }

    // A handler of our own, initialised with `given` while the manager runs with `current`
    // (the manager has no handlers registered, so nothing else reacts).
    AdDummyHandler& StartHandler(std::optional<AdsSettings> current, const AdsSettings& given) {
        // Comes first because the handler takes its canvas from the manager's settings, not from
        // `given`. With nullopt the manager is left without settings.
        if (current) AdsManager::Initialise(*current);
        // Destroys the handler of an earlier call, so a reference returned before must not be used
        // any longer.
        handler = std::make_unique<AdDummyHandler>(AdProvider::Dummy);
        handler->Initialise(std::make_shared<const AdsSettings>(given));
        return *handler;
    }
    AdDummyHandler& StartHandler(const AdsSettings& settings) { return StartHandler(settings, settings); }

    std::unique_ptr<AdDummyHandler> handler;
    std::vector<std::string> reports;
};

TEST_F(AdDummyHandlerTest, WritesTheVerboseLineBeforeThePanelExistsAndInitialisesEvenWithoutOne) {
    for (bool withCanvas : {true, false}) {
        SCOPED_TRACE(withCanvas ? "with a dummy canvas" : "without one");
        RestartApp();
        // The restart switched verbose logging off again, so what the constructor did no longer
        // holds.
        tmpl::Monetization::SetVerboseLogging(true);
        AdsSettings settings = Route(AdProvider::None, AdProvider::None, AdProvider::Dummy, withCanvas);
        // Three states: empty if the panel was never built, otherwise whether the verbose line was
        // already in the log at that moment.
        std::optional<bool> lineWrittenWhenBuilt;
        if (withCanvas) {
            // Stands in front of the real canvas builder: looks at the log first and then builds
            // the normal panel. It refers to a local variable, which is fine because the build
            // happens inside StartHandler.
            settings.dummyContainer.dummyCanvas = [this, &lineWrittenWhenBuilt](engine::SceneObject& root) {
                lineWrittenWhenBuilt = logs->Contains(kVerboseLine);
                AdDummyController::CanvasPrefab()(root);
            };
        }
        AdDummyHandler& dummy = StartHandler(settings);

        const auto infos = logs->Texts(engine::LogLevel::Info);
        EXPECT_EQ(std::count(infos.begin(), infos.end(), kVerboseLine), 1);
        EXPECT_TRUE(dummy.IsInitialised());
        EXPECT_EQ(dummy.AdsSettingsAsset()->rewardedVideoType, AdProvider::Dummy);
        if (withCanvas) {
            EXPECT_EQ(lineWrittenWhenBuilt, std::optional<bool>(true));
            ASSERT_TRUE(dummy.DummyController());
            // The panel must sit at the origin at normal size and unturned; the quaternion's first
            // number is w, so 1, 0, 0, 0 means no rotation.
            const engine::Transform& at = dummy.DummyController()->GetTransform();
            EXPECT_EQ(at.position, engine::Vector3(0.0f));
            EXPECT_EQ(at.localScale, engine::Vector3(1.0f));
            EXPECT_EQ(at.rotation, engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
            EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
        } else {
            EXPECT_FALSE(dummy.DummyController());
            const auto texts = logs->Texts();
            // Exactly these two lines in this order: the verbose line is written even when no
            // panel follows, and only then the error.
            ASSERT_EQ(texts, (std::vector<std::string>{kVerboseLine, kNoCanvasLine}));
            EXPECT_EQ(logs->Texts(engine::LogLevel::Error), std::vector<std::string>{kNoCanvasLine});
        }
    }

    RestartApp();  // verbose logging is off unless turned on
    EXPECT_TRUE(StartHandler(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy)).DummyController());
    EXPECT_FALSE(logs->Contains(kVerboseLine));
}

TEST_F(AdDummyHandlerTest, MakesItsPanelOnlyWhenSomeKindUsesTheDummyProviderAndFromTheManagersSettings) {
    // `current` is what the manager runs with, `given` is what the handler receives; nullopt means
    // that the manager is never initialised.
    struct Case {
        const char* what;
        std::optional<AdsSettings> current;
        AdsSettings given;
        bool panel;
        bool error;
    };
    const AdsSettings none = Route(AdProvider::None, AdProvider::None, AdProvider::None);
    // The two banner rows differ only in the manager's settings, and the last row has a canvas in
    // the given settings alone. Both rows without a usable canvas on the manager's side end in an
    // error, which shows where the canvas is looked up.
    const Case cases[] = {
        {"no kind on the dummy provider", none, none, false, false},
        {"banner", std::nullopt, Route(AdProvider::Dummy, AdProvider::None, AdProvider::None), false, true},
        {"banner, the manager knows the canvas", none, Route(AdProvider::Dummy, AdProvider::None, AdProvider::None), true, false},
        {"interstitial", none, Route(AdProvider::None, AdProvider::Dummy, AdProvider::None), true, false},
        {"rewarded video", none, Route(AdProvider::None, AdProvider::None, AdProvider::Dummy), true, false},
        {"rewarded video, only the given settings know a canvas",
         Route(AdProvider::None, AdProvider::None, AdProvider::None, false),
         Route(AdProvider::None, AdProvider::None, AdProvider::Dummy), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestartApp();
        // Taken after the restart and before the handler starts, so a higher count later can only
        // come from the start itself.
        const size_t objectsBefore = E().ObjectCount();
        AdDummyHandler& dummy = StartHandler(c.current, c.given);
        EXPECT_EQ(static_cast<bool>(dummy.DummyController()), c.panel);
        EXPECT_EQ(E().ObjectCount() > objectsBefore, c.panel);
        // With no kind on the dummy provider there is neither a panel nor an error: a missing
        // panel is a problem only when one is needed.
        EXPECT_EQ(logs->Contains(kNoCanvasLine), c.error);
        EXPECT_TRUE(dummy.IsInitialised());
    }
}

TEST_F(AdDummyHandlerTest, ARequestLoadsAtOnceAndTheKindStaysLoaded) {
    // Only the banner is routed here, yet the other two kinds work as well: the routing decides
    // whether a panel is made, not what it can show.
    AdDummyHandler& dummy = StartHandler(Route(AdProvider::Dummy, AdProvider::None, AdProvider::None));
    const auto& panel = dummy.DummyController();
    ASSERT_TRUE(panel);

    EXPECT_FALSE(dummy.IsInterstitialLoaded());
    EXPECT_FALSE(dummy.IsRewardedVideoLoaded());
    // No frame passes between the request and the check, so the load is complete when the call
    // returns.
    dummy.RequestInterstitial();
    EXPECT_TRUE(dummy.IsInterstitialLoaded());
    EXPECT_FALSE(dummy.IsRewardedVideoLoaded());
    dummy.RequestRewardedVideo();

    dummy.ShowInterstitial({});
    EXPECT_TRUE(panel->interstitialObject->ActiveSelf());
    // The click both hides the object and raises the closed event, as the list at the end
    // confirms.
    panel->closeInterstitialButton->Click();
    EXPECT_FALSE(panel->interstitialObject->ActiveSelf());
    dummy.ShowRewardedVideo({});
    EXPECT_TRUE(panel->rewardedVideoObject->ActiveSelf());
    panel->getRewardButton->Click();

    // Both ads have been shown and closed by now, so showing one does not use up its loaded state.
    EXPECT_TRUE(dummy.IsInterstitialLoaded());
    EXPECT_TRUE(dummy.IsRewardedVideoLoaded());
    // The two loaded entries come first because both requests were made before the first show.
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "loaded Dummy Interstitial",
                           "loaded Dummy RewardedVideo",
                           "displayed Dummy Interstitial",
                           "closed Dummy Interstitial",
                           "displayed Dummy RewardedVideo",
                           "closed Dummy RewardedVideo",
                       }));
}

TEST_F(AdDummyHandlerTest, DestroyBannerReportsExactlyAsHideBannerAndKeepsThePanel) {
    AdDummyHandler& dummy = StartHandler(Route(AdProvider::Dummy, AdProvider::None, AdProvider::None));
    const auto& panel = dummy.DummyController();
    ASSERT_TRUE(panel);

    std::vector<std::vector<std::string>> afterEach;
    // Runs the same steps through two member function pointers, so any difference between the two
    // results comes from the call itself.
    for (void (AdDummyHandler::*end)() : {&AdDummyHandler::HideBanner, &AdDummyHandler::DestroyBanner}) {
        // Clears the last round's entries, so that each saved list holds one show and one end and
        // the two can be compared whole.
        reports.clear();
        dummy.ShowBanner();
        EXPECT_TRUE(panel->bannerObject->ActiveSelf());
        (dummy.*end)();
        EXPECT_FALSE(panel->bannerObject->ActiveSelf());
        afterEach.push_back(reports);
    }
    EXPECT_EQ(afterEach[0], (std::vector<std::string>{"displayed Dummy Banner", "closed Dummy Banner"}));
    EXPECT_EQ(afterEach[1], afterEach[0]);

    // The panel serves the whole run, scene loads included.
    E().LoadScene("Next");
    Frames(1);
    EXPECT_TRUE(panel);
    dummy.ShowBanner();
    EXPECT_TRUE(panel->bannerObject->ActiveSelf());
}

TEST_F(AdDummyHandlerTest, ThroughTheManagerTheRewardButtonEarnsTheRewardAndTheCloseButtonDoesNot) {
    // Has to come before Initialise: the manager can only start handlers it already knows, and
    // GetHandler would not find this one.
    AdDummyHandler::Register();
    AdsManager::Initialise(Route(AdProvider::None, AdProvider::None, AdProvider::Dummy));
    // The manager returns the general handler type; the cast gives access to the panel.
    auto* dummy = dynamic_cast<AdDummyHandler*>(AdsManager::GetHandler(AdProvider::Dummy));
    ASSERT_NE(dummy, nullptr);
    ASSERT_TRUE(dummy->DummyController());
    const auto& panel = dummy->DummyController();
    EXPECT_TRUE(AdsManager::IsRewardedVideoLoaded()) << "requested once the handler was up";

    // Round one clicks the reward button and expects {true}, round two the close button and
    // expects {false}.
    for (bool reward : {true, false}) {
        std::vector<bool> outcomes;
        AdsManager::ShowRewardedVideo([&outcomes](bool earned) { outcomes.push_back(earned); }, true);
        // The show has started but nothing has been clicked, so the callback must still be
        // waiting.
        EXPECT_TRUE(outcomes.empty());
        (reward ? panel->getRewardButton : panel->closeRewardedVideoButton)->Click();
        // Comparing the whole list also proves that the callback ran once and not twice.
        EXPECT_EQ(outcomes, std::vector<bool>{reward});
        EXPECT_FALSE(panel->rewardedVideoObject->ActiveSelf());
    }
}

TEST_F(AdDummyHandlerTest, WithoutAPanelShowsEndAtOnceSoNoCallerWaits) {
    AdDummyHandler::Register();
    // Every kind goes to the dummy provider but there is no canvas, so the handler is up without a
    // panel.
    AdsManager::Initialise(Route(AdProvider::Dummy, AdProvider::Dummy, AdProvider::Dummy, false));
    std::vector<bool> outcomes;
    AdsManager::ShowInterstitial([&outcomes](bool shown) { outcomes.push_back(shown); });
    AdsManager::ShowRewardedVideo([&outcomes](bool earned) { outcomes.push_back(earned); }, true);
    AdsManager::ShowBanner();
    // No time passes after the shows, so both callbacks ran inside their calls: the first false is
    // from the interstitial, the second from the rewarded video.
    EXPECT_EQ(outcomes, (std::vector<bool>{false, false}));
    // A banner has no callback to answer; what counts is that it is not reported as displayed.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "displayed Dummy Banner"), 0);
}
