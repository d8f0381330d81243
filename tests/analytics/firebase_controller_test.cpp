/*
 * Exercises the analytics controller against a simulated backend. Creating the controller starts a
 * dependency check, the test resolves it, and the answer takes effect on the next frame; until
 * then calls are dropped. The first two tests walk through that start by hand, with success and
 * with failure. Later ones use MakeAnalyticsReady and compare the names and parameters of what
 * reached the backend. Parameter lists are compared as ordered vectors, so reordering them in the
 * controller breaks these tests.
 */
#include <gtest/gtest.h>

#include "analytics/firebase_controller.h"
#include "support/game_fixture.h"

using sdk::Parameter;

class FirebaseControllerTest : public GameTest {};

TEST_F(FirebaseControllerTest, CallsBeforeReadinessAreDroppedAndAfterItLogged) {
    // The first Instance() call creates the controller, and with it the dependency check counted
    // on the next line.
    FirebaseController& controller = FirebaseController::Instance();
    EXPECT_EQ(analytics.DependencyCheckCount(), 1) << "the check starts at creation";
    controller.LogEventAdsRevenue("mainmenu_play", "unit-1", "net", "interstitial", 0.25, "usd");
    // LogEvent tells its caller that the event was dropped by returning false.
    EXPECT_FALSE(controller.LogEvent("early"));
    EXPECT_TRUE(analytics.Events().empty());

    int readyCalls = 0;
    auto onReady = engine::Delegate<void()>::FromCallable(&readyCalls, [&] { ++readyCalls; });
    // Subscribed before the check is resolved, so the listener is in place when readiness is
    // announced.
    controller.OnFirebaseReady.Subscribe(onReady);
    analytics.ResolveDependencyCheck(sdk::DependencyStatus::Available);
    EXPECT_FALSE(controller.IsReady()) << "the answer arrives on the main loop";
    Frames(1);
    EXPECT_TRUE(controller.IsReady());
    EXPECT_EQ(readyCalls, 1);

    // Repeats the call that was dropped above. Exactly one event afterwards shows that the early
    // one was not kept and sent later.
    controller.LogEventAdsRevenue("mainmenu_play", "unit-1", "net", "interstitial", 0.25, "usd");
    const auto events = analytics.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "ad_paid");
    // The call takes the network before the format, while the event lists the format first. Both
    // are strings, so swapping them would compile; distinct values here reveal it.
    EXPECT_EQ(events[0].parameters, (std::vector<Parameter>{{"position", std::string("mainmenu_play")},
                                                            {"ad_unit", std::string("unit-1")},
                                                            {"ad_format", std::string("interstitial")},
                                                            {"ad_network", std::string("net")},
                                                            {"currency", std::string("usd")},
                                                            {"value", 0.25}}));
}

TEST_F(FirebaseControllerTest, AFailedCheckLogsTheStatusOnceAndNeverBecomesReady) {
    FirebaseController& controller = FirebaseController::Instance();
    int readyCalls = 0;
    controller.OnFirebaseReady.Subscribe(engine::Delegate<void()>::FromCallable(&readyCalls, [&] { ++readyCalls; }));
    analytics.ResolveDependencyCheck(sdk::DependencyStatus::UnavailableMissing);
    // Three frames, where one delivers the answer, leave room for a repeated log line or a second
    // check to show itself.
    Frames(3);
    EXPECT_FALSE(controller.IsReady());
    EXPECT_EQ(readyCalls, 0);
    // Comparing the whole list requires exactly one error line, with the status given by name.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error),
              std::vector<std::string>{"Could not resolve all Firebase dependencies: UnavailableMissing"});
    EXPECT_EQ(analytics.PendingDependencyChecks(), 0u) << "no retry";
}

TEST_F(FirebaseControllerTest, LevelEventsUsePaddedLevelsAndStopAboveFifty) {
    MakeAnalyticsReady();
    FirebaseController& c = FirebaseController::Instance();
    // True stands for begin and false for end. The level is padded to three digits, so 9 becomes
    // lv_009 and 10 becomes lv_010.
    c.LogEventLevel(9, true);
    c.LogEventLevel(10, false);
    c.LogEventLevel(50, true);
    // Fifty is the last level logged, so this call adds nothing, and neither does the sandbox call
    // with 51 below.
    c.LogEventLevel(51, true);
    // A call with a mode logs two events: one with mode and level in its name, and a plain
    // level_end that carries them as parameters. Six calls therefore give five names.
    c.LogEventLevel("sandbox", 3, false);
    c.LogEventLevel("sandbox", 51, false);
    EXPECT_EQ(analytics.EventNames(),
              (std::vector<std::string>{"lv_009_begin", "lv_010_end", "lv_050_begin", "sandbox_end_lv_003", "level_end"}));
    // The level is a 64-bit integer here, while level_completed sends it as text.
    EXPECT_EQ(analytics.Events().back().parameters,
              (std::vector<Parameter>{{"mode", std::string("sandbox")}, {"level", int64_t{3}}}));
}

TEST_F(FirebaseControllerTest, LevelCompletedHasNoLevelLimit) {
    MakeAnalyticsReady();
    // Level 75 would be dropped by LogEventLevel. The duration goes in as a float and is compared
    // as a double; 12.5 has an exact binary form, so equality holds.
    FirebaseController::Instance().LogEventLevelComplete(75, 12.5f, false);
    const auto events = analytics.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "level_completed");
    EXPECT_EQ(events[0].parameters, (std::vector<Parameter>{{"level", std::string("75")},
                                                            {"action", std::string("finish")},
                                                            {"duration", 12.5}}));
}

TEST_F(FirebaseControllerTest, AnImpressionLogsItsEventThenAWarningLine) {
    MakeAnalyticsReady();
    // The currency is passed on as written: upper-case USD stays upper case in the event.
    FirebaseController::Instance().LogEventAdsImpression("banner_gameplay", "banner", 1.5, "USD");
    const auto events = analytics.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "ad_impr");
    EXPECT_EQ(events[0].parameters, (std::vector<Parameter>{{"position", std::string("banner_gameplay")},
                                                            {"ad_format", std::string("banner")},
                                                            {"currency", std::string("USD")},
                                                            {"value", 1.5}}));
    // The line joins position, format and value with bars and leaves out the currency.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).back(), "banner_gameplay|banner|1.5");
}

TEST_F(FirebaseControllerTest, UserIdIsSetOnlyOnceReady) {
    FirebaseController::Instance().SetUserId("early");
    // The id is optional, and no value at all means that the early call did not reach the backend.
    EXPECT_FALSE(analytics.UserId());
    MakeAnalyticsReady();
    FirebaseController::Instance().SetUserId("device-1");
    FirebaseController::Instance().SetUserProperty("tier", "gold");
    EXPECT_EQ(analytics.UserId(), "device-1");
    // The single entry is the property set after readiness.
    EXPECT_EQ(analytics.UserProperties().size(), 1u);
}
