/*
 * Checks what the store's close button does with and without an interstitial. The click vibrates
 * first, then asks for the ad; the button sound and the hiding follow when the ad closes, or
 * within the click when none is shown. The parameterized suite arranges three reasons for having
 * no ad, and the last test puts one on screen and closes it through the simulator. Each test
 * prepares the ads before it opens the store, since opening also moves time on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/core/ads_position.h"
#include "ads/mediation/mediation_fixture.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/vibration/vibration_module.h"
#include "store_scene.h"

using tmpl::SoundPlayer;
using tmpl::VibrationModule;

class UIStoreCloseTest : public MediationTest {
protected:
    void OpenStore() {
        tmpl::PageController::ShowPage<UIStore>();
        // Enough for the pop-in: the last of three offers starts at 0.1 s and takes 0.3 s, so the
        // page reports opened at about 0.4 s.
        Advance(0.5);
        ASSERT_TRUE(scene.store->IsOpened());
    }
    std::vector<std::string> Sounds() const {
        std::vector<std::string> clips;
        for (const auto& played : SoundPlayer::History()) clips.push_back(played.clip);
        return clips;
    }

    // The initialiser runs after the MediationTest base is constructed, so E() is ready for use
    // here.
    StoreScene scene = StoreScene::Build(E(), 3);
};

// Ways the interstitial is not shown; the facade then runs the closed action at once.
class UIStoreCloseWithoutAdTest;
struct NoAdCase {
    const char* name;
    // A pointer to a member function, so each case can use the fixture's own helpers; the forward
    // declaration above is enough to name its type.
    void (UIStoreCloseWithoutAdTest::*arrange)();
};

class UIStoreCloseWithoutAdTest : public UIStoreCloseTest, public ::testing::WithParamInterface<NoAdCase> {
public:
    void DuringTheStartDelay() { StartSdk(); }
    void WithNothingLoaded() { StartSdkAndOpenTheGate(); }
    void WithAdsRemoved() {
        StartSdkAndOpenTheGate();
        ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
        // An interstitial is loaded and the gate is open, which leaves this setting as the reason
        // no ad appears.
        Manager().SetRemovedAds(true);
    }
};

TEST_P(UIStoreCloseWithoutAdTest, VibratesThenPlaysTheButtonSoundAndHidesAtOnce) {
    // A fatal failure inside the arrange step leaves that step only; the macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().arrange)());
    OpenStore();
    scene.closeButton->Click();

    EXPECT_EQ(VibrationModule::PlayLog(), std::vector<std::string>{"light"});
    EXPECT_EQ(Sounds(), std::vector<std::string>{"ButtonClick"});
    EXPECT_FALSE(scene.store->IsDisplayed());
    EXPECT_EQ(ShowCount(Format::Interstitial), 0u);
    // The position is recorded even though no ad was shown.
    EXPECT_EQ(AdsPosition::positionInterstitial(), "shop_close");
}

INSTANTIATE_TEST_SUITE_P(Causes, UIStoreCloseWithoutAdTest,
                         ::testing::Values(NoAdCase{"StartDelay", &UIStoreCloseWithoutAdTest::DuringTheStartDelay},
                                           NoAdCase{"NothingLoaded", &UIStoreCloseWithoutAdTest::WithNothingLoaded},
                                           NoAdCase{"AdsRemoved", &UIStoreCloseWithoutAdTest::WithAdsRemoved}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIStoreCloseTest, WithAnInterstitialTheSoundAndHidingWaitForItToClose) {
    StartSdkAndOpenTheGate();
    ASSERT_NO_FATAL_FAILURE(Load(Format::Interstitial));
    OpenStore();

    size_t vibrationsAtShow = 0;
    // The fixture's own recorder is kept and called from the new one, so it goes on receiving each
    // record.
    const auto fixtureRecord = mediation.onRecord;
    mediation.onRecord = [&](const sim::MediationRecord& record) {
        // Counting at the moment of the ShowAd record settles the order: 1 means the vibration had
        // already played, 0 that it would come later.
        if (record.name == "ShowAd") vibrationsAtShow = VibrationModule::Plays().size();
        fixtureRecord(record);
    };

    scene.closeButton->Click();
    EXPECT_EQ(ShowCount(Format::Interstitial), 1u);
    EXPECT_EQ(vibrationsAtShow, 1u) << "the vibration comes before the request";
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(scene.store->IsDisplayed());

    Advance(5.0);  // the player watches the ad
    EXPECT_TRUE(scene.store->IsDisplayed());
    mediation.Hide(Format::Interstitial);
    Frames(1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"ButtonClick"});
    ASSERT_EQ(SoundPlayer::History().size(), 1u);
    EXPECT_EQ(SoundPlayer::History()[0].volume, 1.0f);
    EXPECT_EQ(SoundPlayer::History()[0].pitch, 1.0f);
    EXPECT_FALSE(scene.store->IsDisplayed());

    // The same closed action serves the next close; the interval now answers at once.
    OpenStore();
    scene.closeButton->Click();
    EXPECT_FALSE(scene.store->IsDisplayed());
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"ButtonClick", "ButtonClick"}));
    EXPECT_EQ(VibrationModule::PlayLog(), (std::vector<std::string>{"light", "light"}));
}
