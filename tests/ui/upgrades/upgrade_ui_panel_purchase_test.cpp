/*
 * Buys upgrades through the pay button, the video button and the gamepad's A button, and checks
 * the balance, the stage index and the click sound afterwards. A pay click charges and advances at
 * once when no interstitial can be shown; otherwise it fixes the price, shows the ad and completes
 * the purchase when the ad closes. The video button advances the upgrade for free, but only once
 * the reward is given. Refused purchases must leave the balance and the index as they were.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ads/core/ad_dummy_handler.h"
#include "ads/core/ads_position.h"
#include "ads/core/ads_utility.h"
#include "platform/template/ads/ads_manager.h"
#include "platform/template/input/gamepad.h"
#include "platform/template/input/input_control.h"
#include "ui/upgrades/upgrade_row.h"

using tmpl::InputControl;
using tmpl::InputMode;

namespace {
// One reason for having no interstitial. The text in why becomes part of the test name, so it must
// be made of letters, digits or underscores, and setUp is a plain function pointer, so its lambdas
// cannot capture anything.
struct NoInterstitial {
    const char* why;
    void (*setUp)(UpgradeRowTest&);
};
}  // namespace

// Makes the protected gate helper public, because the setUp lambdas run outside the class and
// could not call it otherwise.
class PayWithoutInterstitialTest : public UpgradeRowTest, public ::testing::WithParamInterface<NoInterstitial> {
public:
    using UpgradeRowTest::OpenInterstitialGate;
};

TEST_P(PayWithoutInterstitialTest, APayClickChargesAndAdvancesAtOnce) {
    // A failed assertion inside setUp only returns from setUp; this wrapper is what ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(GetParam().setUp(*this));
    SetCoins(400);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);
    payButton->Click();

    // At index 1 the next stage costs 250, so 400 - 250 leaves 150. The stage after that costs
    // 1500, drawn as 1.5K, which 150 does not cover, hence the disabled sprite below.
    EXPECT_EQ(Coins(), 150);
    EXPECT_EQ(upgrade->UpgradeIndex(), 2);
    EXPECT_EQ(levelText->text, "LVL 3") << "redrawn";
    EXPECT_EQ(priceText->text, "1.5K <sprite name=Coins>");
    EXPECT_EQ(buttonImage->sprite, disableSprite);
    ASSERT_EQ(ButtonSounds(), 1u);
    const tmpl::PlayedSound& sound = tmpl::SoundPlayer::History().back();
    EXPECT_EQ(sound.clip, "ButtonClick");
    EXPECT_FLOAT_EQ(sound.volume, 1.0f);
    EXPECT_FLOAT_EQ(sound.pitch, 1.0f);
    // A purchase sets the placement even when no ad is shown, whereas a click that is refused
    // leaves it empty.
    EXPECT_EQ(AdsPosition::positionInterstitial(), std::optional<std::string>("upgrade_item"));
    EXPECT_EQ(InterstitialShows(), 0u);

    payButton->Click();  // 150 coins do not buy the 1500 stage
    EXPECT_EQ(Coins(), 150);
    EXPECT_EQ(upgrade->UpgradeIndex(), 2);
}

// The empty setUp leaves the fixture as it was built, before the gate has been opened; the other
// two open it and take away one condition each.
INSTANTIATE_TEST_SUITE_P(
    Reasons, PayWithoutInterstitialTest,
    ::testing::Values(NoInterstitial{"StartDelayRunning", [](UpgradeRowTest&) {}},
                      NoInterstitial{"AdsRemoved",
                                     [](UpgradeRowTest& t) {
                                         // The downcast holds because the parameters are used by
                                         // this suite alone, which passes its own fixture.
                                         ASSERT_NO_FATAL_FAILURE(static_cast<PayWithoutInterstitialTest&>(t).OpenInterstitialGate(true));
                                         // Ads are removed after the interstitial has loaded, so
                                         // the removal is the one thing that can keep it from
                                         // showing.
                                         AdsUtility::SetRemovedAds(true);
                                     }},
                      NoInterstitial{"NoneLoaded",
                                     [](UpgradeRowTest& t) {
                                         ASSERT_NO_FATAL_FAILURE(static_cast<PayWithoutInterstitialTest&>(t).OpenInterstitialGate(false));
                                     }}),
    [](const ::testing::TestParamInfo<NoInterstitial>& info) { return std::string(info.param.why); });

TEST_F(UpgradeRowTest, APayClickOneUnitShortIsIgnored) {
    // The price is 250, so 249 is the highest balance that must be refused. The refusal also
    // leaves no sound and no placement behind.
    SetCoins(249);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);
    payButton->Click();
    EXPECT_EQ(Coins(), 249);
    EXPECT_EQ(upgrade->UpgradeIndex(), 1);
    EXPECT_EQ(ButtonSounds(), 0u);
    EXPECT_FALSE(AdsPosition::positionInterstitial());
}

TEST_F(UpgradeRowTest, WithAnInterstitialTheCapturedPriceIsChargedOnceWhenItCloses) {
    ASSERT_NO_FATAL_FAILURE(OpenInterstitialGate(true));
    SetCoins(1000);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);
    payButton->Click();
    ASSERT_EQ(InterstitialShows(), 1u);
    payButton->Click();  // a second press while the ad is up buys nothing more
    EXPECT_EQ(Coins(), 1000);
    EXPECT_EQ(upgrade->UpgradeIndex(), 1);

    SetCoins(40);  // spent elsewhere meanwhile: the price is not tested again
    ASSERT_TRUE(mediation.Hide(Format::Interstitial));
    Frames(1);
    // The 250 fixed at the click is taken from 40 and leaves -210. Had the second press counted
    // too, the balance would be -460 and the index 3.
    EXPECT_EQ(Coins(), 40 - 250);
    EXPECT_EQ(upgrade->UpgradeIndex(), 2);
    EXPECT_EQ(levelText->text, "LVL 3");
    EXPECT_EQ(ButtonSounds(), 1u);
    EXPECT_EQ(InterstitialShows(), 1u);
}

TEST_F(UpgradeRowTest, TheInterstitialClosingAfterTheRowIsGoneStillCompletesThePurchase) {
    ASSERT_NO_FATAL_FAILURE(OpenInterstitialGate(true));
    SetCoins(1000);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);
    payButton->Click();
    // The row is freed during the next frame, before the ad closes, so completing the purchase
    // must not depend on the panel. The charge is still 1000 - 250 = 750.
    E().Destroy(panel->GetSceneObject());
    Frames(1);
    ASSERT_TRUE(mediation.Hide(Format::Interstitial));
    Frames(1);
    EXPECT_EQ(Coins(), 750);
    EXPECT_EQ(upgrade->UpgradeIndex(), 2);
}

TEST_F(UpgradeRowTest, AMaxedOutUpgradeIgnoresBothBuys) {
    AdDummyHandler::Register();
    tmpl::AdsManager::Initialise(tmpl::AdsSettings::GameAsset());
    SetCoins(100000);
    // Index 4 is the last of five stages, and the large balance rules out a lack of coins as the
    // reason for the refusal.
    auto upgrade = Speed(4);
    panel->Initialise(upgrade);
    // Both handlers are called directly, since a maxed-out row hides its buttons; the refusal has
    // to come from the handlers themselves.
    panel->OnPurchaseButtonClicked();
    panel->OnPurchaseAdButtonClicked();
    EXPECT_EQ(upgrade->UpgradeIndex(), 4);
    EXPECT_EQ(Coins(), 100000);
    EXPECT_EQ(ButtonSounds(), 0u);
    EXPECT_FALSE(AdsPosition::positionInterstitial());
    auto* dummy = static_cast<AdDummyHandler*>(tmpl::AdsManager::GetHandler(tmpl::AdProvider::Dummy));
    // The dummy provider activates this object to show a video, so an inactive one means that none
    // was requested.
    EXPECT_FALSE(dummy->DummyController()->rewardedVideoObject->ActiveSelf());
}

TEST_F(UpgradeRowTest, TheVideoButtonReachesTheDummyProviderAndItsRewardAdvancesTheUpgradeForFree) {
    AdDummyHandler::Register();
    tmpl::AdsManager::Initialise(tmpl::AdsSettings::GameAsset());
    auto* dummy = static_cast<AdDummyHandler*>(tmpl::AdsManager::GetHandler(tmpl::AdProvider::Dummy));
    ASSERT_TRUE(dummy->DummyController());
    const auto& ad = *dummy->DummyController();
    // With no coins nothing can be paid for, so the later step to index 2 can only come from the
    // reward.
    SetCoins(0);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);

    videoButton->Click();
    EXPECT_EQ(ButtonSounds(), 1u);
    ASSERT_TRUE(ad.rewardedVideoObject->ActiveSelf());
    ad.closeRewardedVideoButton->Click();
    EXPECT_EQ(upgrade->UpgradeIndex(), 1) << "closed without the reward";

    // A video closed without its reward must not block the next request, so the same button is
    // used again.
    videoButton->Click();
    ad.getRewardButton->Click();
    EXPECT_EQ(upgrade->UpgradeIndex(), 2);
    EXPECT_EQ(Coins(), 0);
    // Index 2 would be drawn as "LVL 3"; the label still holds what Initialise wrote for index 1.
    EXPECT_EQ(levelText->text, "LVL 2") << "the list builder redraws the row, not the row itself";
    EXPECT_EQ(InterstitialShows(), 0u);
}

TEST_F(UpgradeRowTest, WithNoVideoTheVideoButtonChangesNothing) {
    AdDummyHandler::Register();
    tmpl::AdsSettings settings = tmpl::AdsSettings::GameAsset();
    // With no provider for rewarded videos the click ends in the logged message and grants
    // nothing.
    settings.rewardedVideoType = tmpl::AdProvider::None;
    tmpl::AdsManager::Initialise(settings);
    auto upgrade = Speed(1);
    panel->Initialise(upgrade);
    videoButton->Click();
    EXPECT_EQ(upgrade->UpgradeIndex(), 1);
    EXPECT_TRUE(logs->Contains(std::string("[AdsManager]: ") + tmpl::AdsManager::kNoVideoMessage));
}

TEST_F(UpgradeRowTest, ButtonAPaysOnlyOnTheSelectedRowUnderGamepadInput) {
    struct Case {
        const char* what;
        InputMode mode;
        bool selected;
        bool bought;
    };
    const Case cases[] = {
        {"selected, gamepad", InputMode::Gamepad, true, true},
        {"selected, keyboard", InputMode::Keyboard, true, false},
        {"selected, joystick", InputMode::UIJoystick, true, false},
        {"not selected, gamepad", InputMode::Gamepad, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the price of stage 1, so a purchase leaves 0 and a refusal leaves 100.
        SetCoins(100);
        auto upgrade = Speed(0);
        panel->Initialise(upgrade);
        // The input mode is shared static state that carries over from the previous case, so each
        // case sets its own.
        InputControl::SetMode(c.mode);
        if (c.selected) panel->OnSelect();
        // The press is handled by the frame that follows, not by this call.
        tmpl::Gamepad::Press(tmpl::GamepadButton::A);
        Frames(1);
        EXPECT_EQ(upgrade->UpgradeIndex(), c.bought ? 1 : 0);
        EXPECT_EQ(Coins(), c.bought ? 0 : 100);
        // One panel serves all the cases; without this the "not selected" case would inherit the
        // selection made before it.
        panel->OnDeselect();
    }
}
