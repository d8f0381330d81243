/*
 * Overwrites two placements and restarts the app, then checks that the start-up names are back and
 * that the interstitial and rewarded placements hold no value at all.
 */
#include <gtest/gtest.h>

#include "ads/core/ads_position.h"
#include "support/engine_fixture.h"

class AdsPositionTest : public EngineTest {};

TEST_F(AdsPositionTest, ARunStartsWithTheStartUpNamesAndNoRequestPlacements) {
    AdsPosition::positionAppOpen() = "app_paused";
    AdsPosition::positionInterstitial() = "mainmenu_play";
    RestartApp();
    EXPECT_EQ(AdsPosition::none, "none");
    EXPECT_EQ(AdsPosition::positionBanner(), "banner_gameplay");
    EXPECT_EQ(AdsPosition::positionAppOpen(), "app_open");
    EXPECT_FALSE(AdsPosition::positionInterstitial());
    EXPECT_FALSE(AdsPosition::positionRewarded());
}
