/*
 * Readies analytics: the controller must exist before its check is answered.
 */
#include "support/game_fixture.h"

#include "analytics/firebase_controller.h"

void GameTest::MakeAnalyticsReady() {
    FirebaseController::Instance();
    analytics.ResolveDependencyCheck(sdk::DependencyStatus::Available);
    Frames(1);
}
