/*
 * Follows the banner from initialization to its later visibility changes. Initialization reports a
 * height straight away and creates the banner half a second later, so the tests compare the
 * recorded calls and events before and after that delay. Visibility is then worked out from three
 * conditions together: the caller's wish, whether ads are removed, and whether an app-open ad is
 * on screen.
 */
#include <gtest/gtest.h>

#include "mediation_fixture.h"

using Strings = std::vector<std::string>;

class MAXAdsManagerBannerTest : public MediationTest {
protected:
    void SetUp() override {
        StartSdkAndOpenTheGate();
        // Drops the entries from SDK start, so the lists below can be compared whole from the
        // first banner call.
        timeline.clear();
    }
    // Null until the banner has been created, which is why Shown tests the pointer before reading
    // the flag.
    const sim::SimBanner* Banner() const { return mediation.Banner(Ids().ad_id_banner); }
    bool Shown() const { return Banner() && Banner()->shown; }
};

// 50 density-independent units at the device's 420 dpi (2.625 pixels per unit).
TEST_F(MAXAdsManagerBannerTest, TheHeightIsReportedAtOnceAndAgainWhenTheBannerIsCreatedHalfASecondLater) {
    // Starts as true so that the false checked below proves the call wrote to it.
    bool ready = true;
    EXPECT_EQ(Manager().GetBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);

    Manager().InitializeBannerAds();
    EXPECT_EQ(timeline, (Strings{"AddBannerListener", "GetAdaptiveBannerHeight", "GetScreenDensity",
                                 "hub:BannerResized(131.25)"}));
    EXPECT_EQ(mediation.Calls("GetAdaptiveBannerHeight")[0].args[0], "-1") << "the full screen width";
    EXPECT_EQ(Manager().GetBannerHeightInPixels(ready), 131.25f);
    EXPECT_TRUE(ready);

    // 0.45 s is still short of the half-second delay, and the next 0.05 s completes it.
    Advance(0.45);
    EXPECT_EQ(Banner(), nullptr);
    Advance(0.05);
    const std::string id = " " + Ids().ad_id_banner;
    // The timeline was not cleared, so the first four entries are those of initialization. The
    // height is measured and reported a second time once the banner has been set up.
    EXPECT_EQ(timeline, (Strings{"AddBannerListener", "GetAdaptiveBannerHeight", "GetScreenDensity",
                                 "hub:BannerResized(131.25)", "CreateBanner" + id, "SetBannerExtraParameter" + id,
                                 "UpdateBannerPosition" + id, "ShowBanner" + id, "SetBannerBackgroundColor" + id,
                                 "GetAdaptiveBannerHeight", "GetScreenDensity", "hub:BannerResized(131.25)"}));
    ASSERT_NE(Banner(), nullptr);
    EXPECT_EQ(Banner()->position, sdk::BannerPosition::BottomCenter);
    EXPECT_EQ(Banner()->extraParameters, (std::map<std::string, std::string>{{"adaptive_banner", "true"}}));
    EXPECT_EQ(Banner()->backgroundColor, (engine::Color{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(Banner()->shown);
}

TEST_F(MAXAdsManagerBannerTest, WithAdsRemovedNoBannerIsCreatedAndNoHeightReported) {
    Manager().SetRemovedAds(true);
    Manager().InitializeBannerAds();
    Advance(1.0);
    // The listener is registered even with ads removed; the height query and the creation are what
    // get skipped.
    EXPECT_EQ(timeline, Strings{"AddBannerListener"});
    EXPECT_EQ(Banner(), nullptr);
}

TEST_F(MAXAdsManagerBannerTest, TheBannerShowsOnlyWhenWantedWithAdsAndNoAppOpenAdOnScreen) {
    Manager().InitializeBannerAds();
    Advance(0.5);
    ASSERT_TRUE(Shown());

    Manager().SetBannerAdVisibility(false);
    EXPECT_FALSE(Shown());
    Manager().SetBannerAdVisibility(true);
    EXPECT_TRUE(Shown());

    Manager().SetRemovedAds(true);
    EXPECT_TRUE(Shown()) << "removing ads does not update the banner by itself";
    Manager().UpdateBannerAdVisibility();
    EXPECT_FALSE(Shown());
    Manager().SetRemovedAds(false);
    Manager().UpdateBannerAdVisibility();
    EXPECT_TRUE(Shown());

    ASSERT_NO_FATAL_FAILURE(Load(Format::AppOpen));
    ASSERT_TRUE(Manager().ShowAppOpenAd());
    mediation.FireDisplayed(Format::AppOpen);
    // The test makes no visibility call here: the display and the hide of the app-open ad update
    // the banner themselves.
    Frames(1);
    EXPECT_FALSE(Shown()) << "an app-open ad on screen";
    mediation.Hide(Format::AppOpen);
    Frames(1);
    EXPECT_TRUE(Shown());
}
