/*
 * Checks one upgrade row through its visible state: level, price, description, button sprites,
 * selection outline and listener counts. Most tests hand the row an upgrade through Initialise,
 * change a balance, a stage or the input mode, and then read the widgets. Balance and mode changes
 * reach the row through its subscriptions to CurrencyStore and InputControl, while a stage change
 * is followed here by an explicit Redraw. Both sources are static and outlive the row, so the
 * listener counts show whether it has let go of them.
 */
#include <gtest/gtest.h>

#include "platform/template/input/gamepad.h"
#include "platform/template/input/input_control.h"
#include "ui/upgrades/upgrade_row.h"

using tmpl::InputControl;
using tmpl::InputMode;

// The test body never calls Initialise, so this much must hold from creation alone, before there
// is an upgrade to show.
TEST_F(UpgradeRowTest, AtCreationThePayButtonIsWiredTheOutlineIsOffAndTheRectIsTaken) {
    EXPECT_EQ(payButton->ListenerCount(), 1u);
    EXPECT_FALSE(outline->IsEnabled());
    EXPECT_EQ(panel->Rect(), panel->GetSceneObject().GetComponent<engine::RectTransform>());
    EXPECT_FLOAT_EQ(panel->Height(), 180.0f);
}

TEST_F(UpgradeRowTest, LevelThreeShowsStageThreesPriceAndStageTwosDescription) {
    SetCoins(5000);
    // The argument is a zero-based stage index and the label adds one: index 2 reads LVL 3. The
    // description belongs to that stage, while the price is what stage index 3 costs. With 5000
    // coins the row can afford it.
    panel->Initialise(Speed(2));
    EXPECT_EQ(levelText->text, "LVL 3");
    EXPECT_EQ(priceText->text, "1.5K <sprite name=Coins>");
    EXPECT_EQ(descriptionText->text, "Speed x1.2");
    EXPECT_EQ(nameText->text, "Movement Speed");
    ASSERT_TRUE(iconImage->sprite);
    EXPECT_EQ(iconImage->sprite->name, "SpeedIcon");
    EXPECT_TRUE(PayButtonShown());
    EXPECT_TRUE(panel->adsButtonObject->ActiveSelf());
    EXPECT_FALSE(maxObject->ActiveSelf());
    ASSERT_TRUE(panel->CanvasGroup());
    EXPECT_FLOAT_EQ(panel->CanvasGroup()->alpha, 1.0f);
}

TEST_F(UpgradeRowTest, TheButtonIsActiveFromABalanceEqualToThePriceAndDimmedOneUnitLess) {
    struct Case {
        int coins;
        bool affordable;
    };
    panel->Initialise(Speed(1));  // the next stage costs 250
    // 250 and 249 sit on either side of the comparison, so a strict greater-than would fail the
    // first case. The order also makes the button go off, on and off again on the same row.
    for (const Case c : {Case{250, true}, Case{249, false}, Case{251, true}, Case{0, false}}) {
        SCOPED_TRACE(c.coins);
        SetCoins(c.coins);  // the row follows the balance by itself
        EXPECT_EQ(buttonImage->sprite, c.affordable ? activeSprite : disableSprite);
        EXPECT_FLOAT_EQ(priceGroup->alpha, c.affordable ? 1.0f : 0.6f);
        EXPECT_EQ(priceText->text, "250 <sprite name=Coins>");
    }
}

TEST_F(UpgradeRowTest, TheLastStageShowsOnlyTheMaximumMarkerTheLevelAndAnEmptyDescription) {
    panel->Initialise(Speed(3));
    EXPECT_TRUE(PayButtonShown());
    // Index 3 still has a stage after it; this step reaches index 4, shown as LVL 5, where no next
    // price exists. The description is blanked but its object stays active.
    panel->Upgrade()->UpgradeStage();
    panel->Redraw();
    EXPECT_FALSE(PayButtonShown());
    EXPECT_FALSE(panel->adsButtonObject->ActiveSelf());
    EXPECT_TRUE(maxObject->ActiveSelf());
    EXPECT_EQ(descriptionText->text, "");
    EXPECT_TRUE(descriptionText->GetSceneObject().ActiveSelf());
    EXPECT_EQ(levelText->text, "LVL 5");
}

TEST_F(UpgradeRowTest, FollowsOneCurrencyHoweverOftenInitialisedAndNoneOnceDisabledOrGone) {
    panel->Initialise(Speed(0));
    // The second Initialise must replace the first subscription; adding to it would give a count
    // of 2.
    panel->Initialise(Speed(1));
    EXPECT_EQ(CoinListeners(), 1u);
    SetCoins(300);
    EXPECT_EQ(buttonImage->sprite, activeSprite);

    panel->Disable();
    EXPECT_EQ(CoinListeners(), 0u);
    // Redrawing must not subscribe again, or a disabled row would go back to following the
    // balance.
    panel->Redraw();  // the list builder may still redraw a hidden row
    EXPECT_EQ(CoinListeners(), 0u);

    panel->Initialise(Speed(1));
    E().Destroy(panel->GetSceneObject());
    Frames(1);
    EXPECT_EQ(CoinListeners(), 0u);
}

// The row listens to the currency of the next stage's price, the one it shows, not to the
// current stage's: a row listening to coins here would keep a stale button when wood comes in.
TEST_F(UpgradeRowTest, FollowsTheCurrencyOfThePriceItShows) {
    using tmpl::CurrencyType;
    auto upgrade = std::make_shared<TestUpgrade>(
        std::vector<TestStage>{{0, CurrencyType::Coins, "Bag 10"},
                               {30, CurrencyType::Wood, "Bag 15"},
                               {20, CurrencyType::Stone, "Bag 20"}},
        0);
    panel->Initialise(upgrade);
    EXPECT_EQ(priceText->text, "30 <sprite name=Wood>");
    tmpl::CurrencyStore::Add(CurrencyType::Wood, 30);
    EXPECT_EQ(buttonImage->sprite, activeSprite);

    // The stage is moved directly, so no payment is involved. The price is now 20 Stone with no
    // stone held, and the wood subscription must be dropped in favour of stone.
    upgrade->UpgradeStage();
    panel->Redraw();
    EXPECT_EQ(buttonImage->sprite, disableSprite);
    tmpl::CurrencyStore::Add(CurrencyType::Stone, 20);
    EXPECT_EQ(buttonImage->sprite, activeSprite);
    EXPECT_EQ(tmpl::CurrencyStore::GetCurrency(CurrencyType::Wood).OnAmountChanged().Count(), 0u);
}

TEST_F(UpgradeRowTest, TheOutlineShowsOnlyOnTheSelectedRowUnderGamepadInput) {
    panel->Initialise(Speed(1));
    struct Step {
        const char* what;
        void (*act)(UpgradeUIPanel&);
        bool outlined;
    };
    // The steps build on one another: each starts from the selection and mode the last one left.
    // The outline needs both a selected row and gamepad mode.
    const Step steps[] = {
        {"selected under the joystick", [](UpgradeUIPanel& p) { p.OnSelect(); }, false},
        {"switched to the keyboard", [](UpgradeUIPanel&) { InputControl::SetMode(InputMode::Keyboard); }, false},
        {"switched to the gamepad", [](UpgradeUIPanel&) { InputControl::SetMode(InputMode::Gamepad); }, true},
        {"back to the joystick", [](UpgradeUIPanel&) { InputControl::SetMode(InputMode::UIJoystick); }, false},
        {"gamepad again", [](UpgradeUIPanel&) { InputControl::SetMode(InputMode::Gamepad); }, true},
        {"deselected", [](UpgradeUIPanel& p) { p.OnDeselect(); }, false},
        {"gamepad after deselection", [](UpgradeUIPanel&) {
             // The mode is already Gamepad here, so it passes through Keyboard to make the return
             // a real change.
             InputControl::SetMode(InputMode::Keyboard);
             InputControl::SetMode(InputMode::Gamepad);
         }, false},
        {"selected under the gamepad, twice", [](UpgradeUIPanel& p) { p.OnSelect(); p.OnSelect(); }, true},
        {"disabled with the page", [](UpgradeUIPanel& p) { p.Disable(); }, false},
    };
    for (const Step& step : steps) {
        step.act(*panel);
        EXPECT_EQ(outline->IsEnabled(), step.outlined) << step.what;
    }
    EXPECT_FALSE(panel->IsSelected());
    // The row was selected twice before Disable, so a doubled subscription would leave a listener
    // behind here.
    EXPECT_EQ(InputControl::OnModeChanged().Count(), 0u);
}

TEST_F(UpgradeRowTest, AnEmptyUpgradeIsRefusedAndAnUninitialisedRowIgnoresItsButtons) {
    panel->Initialise(nullptr);
    panel->Redraw();
    payButton->Click();
    videoButton->Click();
    EXPECT_FALSE(panel->Upgrade());
    EXPECT_EQ(ButtonSounds(), 0u);
    // The exact match allows a single error, so the message from Redraw is logged at another
    // level.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error),
              std::vector<std::string>{"UpgradeUIPanel: cannot show an empty upgrade"});
    EXPECT_TRUE(logs->Contains("UpgradeUIPanel: nothing to redraw before Initialise"));
}

// The list builder may initialise and select a row whose page was never shown: the row was
// never created, and its subscriptions still end with it.
TEST_F(UpgradeRowTest, ARowThatWasNeverCreatedReleasesItsSubscriptionsWithIt) {
    // Mode listeners are compared with this starting count, so only the row's own subscription
    // matters.
    const size_t inputListeners = tmpl::InputControl::OnModeChanged().Count();
    auto& hiddenPage = E().CreateObject("Hidden Page");
    // The page is made inactive before the row is added, which keeps the row from being created.
    hiddenPage.SetActive(false);
    auto& row = E().CreateObject("Never Shown Row", &hiddenPage).AddComponent<UpgradeUIPanel>();
    row.Initialise(Speed(1));
    row.OnSelect();
    EXPECT_EQ(CoinListeners(), 1u);
    EXPECT_EQ(tmpl::InputControl::OnModeChanged().Count(), inputListeners + 1);

    E().Destroy(hiddenPage);
    Frames(1);  // freed
    EXPECT_EQ(CoinListeners(), 0u);
    EXPECT_EQ(tmpl::InputControl::OnModeChanged().Count(), inputListeners);
    // Raises both events the row had followed, now that it has been freed.
    SetCoins(500);  // under ASan: reaches no freed row
    tmpl::InputControl::SetMode(tmpl::InputMode::Gamepad);
}
