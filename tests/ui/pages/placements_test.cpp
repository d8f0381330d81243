/*
 * Checks what happens around an ad request for a table of places in the game. A Placement row
 * tells how to arrange the page, which button to press and which timeline lines belong before,
 * after and following the ad. The first suite runs the rows with an ad loaded, the second pairs
 * each row with the causes that can keep its kind of ad away. Both compare the timeline twice, at
 * once after the press and again when time has passed. Three separate tests cover an empty
 * inventory, a row lost during the ad and a sale too large for an int.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ads/core/ads_position.h"
#include "ui/pages/placement_fixture.h"

using tmpl::CurrencyType;
using Lines = std::vector<std::string>;

namespace {

// One place in the game that asks for an ad. What the player notices is split around the
// request: `before` it, `after` it at once, and `afterwards`, which runs when the interstitial
// closes (at once without an ad) or when the reward is earned (never without an ad).
struct Placement {
    const char* name;
    sdk::FullScreenFormat format;
    std::string placement;
    std::function<void(PlacementTest&)> arrange;  // the page on screen, what the player holds
    std::function<void(PlacementTest&)> press;
    Lines before, after, afterwards;
    // Left null where the timeline says enough. A rewarded row without an ad skips it, because the
    // state it looks for comes with the reward.
    std::function<void(PlacementTest&)> check = nullptr;  // once everything has run, ad or not
};

using F = sdk::FullScreenFormat;

void HoldWoodAndStone() {
    PlacementTest::Hold(CurrencyType::Wood, 10, 2);  // 20 coins
    PlacementTest::Hold(CurrencyType::Stone, 5, 3);  // 15 coins
}

// GoogleTest finds this by argument-dependent lookup and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const Placement& placement, std::ostream* os) { *os << placement.name; }

// The split between the lists records the order inside the button handler. Main menu play vibrates
// and then asks for the ad, so the vibration is in before; pause close asks first and vibrates
// next, so it is in after.
std::vector<Placement> Placements() {
    return {
        {"main menu play",
         F::Interstitial,
         "mainmenu_play",
         [](PlacementTest& t) { t.OpenPage<UIMainMenu>(); },
         [](PlacementTest& t) { t.mainMenu->playButton->Click(); },
         {"vibrate light"},
         {},
         {"sound ButtonClick", "overlay show 0.3", "page hidden UIMainMenu", "world loaded 0", "overlay hide 0.3"}},
        {"pause close",
         F::Interstitial,
         "setting_close",
         [](PlacementTest& t) { t.OpenPage<UIPause>(); },
         [](PlacementTest& t) { t.pause->closeButton->Click(); },
         {},
         {"vibrate light", "sound ButtonClick"},
         {"page hidden UIPause"}},
        {"upgrades close",
         F::Interstitial,
         "upgrade_close",
         [](PlacementTest& t) { t.OpenPage<UIUpgrades>(); },
         [](PlacementTest& t) { t.upgrades->closeButton->Click(); },
         {"vibrate light"},
         {},
         {"sound ButtonClick", "page hidden UIUpgrades"}},
        {"inventory close",
         F::Interstitial,
         "inventory_close",
         [](PlacementTest& t) { t.OpenPage<UIInventory>(); },
         [](PlacementTest& t) { t.inventory->closeButton->Click(); },
         {},
         {"vibrate light", "sound ButtonClick"},
         {"page hidden UIInventory"}},
        {"inventory sell all",
         F::Interstitial,
         "inventory_sell_all",
         [](PlacementTest& t) {
             // Both rows are sold in one go: 10 * 2 + 5 * 3 = 35 coins, paid as a single change
             // before the resources are taken one by one.
             HoldWoodAndStone();
             t.OpenPage<UIInventory>();
         },
         [](PlacementTest& t) { t.inventory->sellAllButton->Click(); },
         {},
         {},
         {"hidden Tutorial", "vibrate medium", "sound ButtonClick", "Coins +35", "Wood -10", "hidden row Wood",
          "Stone -5", "hidden row Stone"}},
        {"inventory sell all, nothing listed",
         F::Interstitial,
         "inventory_sell_all",
         [](PlacementTest& t) { t.OpenPage<UIInventory>(); },
         [](PlacementTest& t) { t.inventory->sellAllButton->Click(); },
         {},
         {},
         {"hidden Tutorial"}},
        {"inventory sell all for an ad",
         F::Rewarded,
         "intentory_sell_all",
         [](PlacementTest& t) {
             // The same goods as in the plain sale, but the reward pays three times their value: 3
             // * 35 = 105.
             HoldWoodAndStone();
             t.OpenPage<UIInventory>();
         },
         [](PlacementTest& t) { t.inventory->sellAllForAdButton->Click(); },
         {},
         {},
         {"Coins +105", "Wood -10", "hidden row Wood", "Stone -5", "hidden row Stone"}},
        {"inventory row sells part of its resource",
         F::Interstitial,
         "inventory_sell_item",
         [](PlacementTest& t) {
             HoldWoodAndStone();
             t.OpenPage<UIInventory>();
             // Four of ten units at 2 coins give 8. Six remain, so no line for a hidden row is
             // expected.
             t.RowOf(CurrencyType::Wood)->SetSelectedCount(4);
         },
         [](PlacementTest& t) { t.RowOf(CurrencyType::Wood)->SellButton().Click(); },
         {},
         {},
         {"vibrate light", "sound ButtonClick", "Coins +8", "Wood -4"},
         [](PlacementTest& t) {
             tmpl::InventoryRow* row = t.RowOf(CurrencyType::Wood);
             ASSERT_NE(row, nullptr) << "the row stays listed";
             EXPECT_EQ(row->SelectedCount(), 0) << "the slider goes back to 0 only after a sale";
         }},
        {"inventory row sells all of its resource",
         F::Interstitial,
         "inventory_sell_item",
         [](PlacementTest& t) {
             HoldWoodAndStone();
             t.OpenPage<UIInventory>();
             // The whole stock is chosen, 5 * 3 = 15 coins, and the row is hidden as nothing is
             // left.
             t.RowOf(CurrencyType::Stone)->SetSelectedCount(5);
         },
         [](PlacementTest& t) { t.RowOf(CurrencyType::Stone)->SellButton().Click(); },
         {},
         {},
         {"vibrate light", "sound ButtonClick", "Coins +15", "Stone -5", "hidden row Stone"}},
        {"chest panel",
         F::Rewarded,
         "chest_unlock",
         [](PlacementTest& t) { t.chestPanel->Show(); },
         [](PlacementTest& t) { t.chestPanel->adButton->Click(); },
         {},
         {},
         {"chest unlocked Chest", "hidden ChestPanel"},
         [](PlacementTest& t) { EXPECT_TRUE(t.chest->IsUnlocked()); }},
        {"chest panel, chest already unlocked",
         F::Rewarded,
         "chest_unlock",
         [](PlacementTest& t) {
             // Unlocked while arranging, so that notice is wiped by the clear before the press.
             // The reward is then expected to add no line at all, not even for hiding the panel.
             t.chest->Unlock();
             t.chestPanel->Show();
         },
         [](PlacementTest& t) { t.chestPanel->adButton->Click(); },
         {},
         {},
         {}},
    };
}

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Has to match the text the fixture writes for a ShowAd call, which ends in the call's first
// argument.
std::string ShowAd(sdk::FullScreenFormat format) { return "ShowAd " + std::string(sdk::FullScreenFormatName(format)); }

// The placement name is kept in one slot for rewarded ads and another for interstitials. The slot
// is optional, so a name that was not set differs from an empty one.
std::optional<std::string> PositionOf(sdk::FullScreenFormat format) {
    return format == F::Rewarded ? AdsPosition::positionRewarded() : AdsPosition::positionInterstitial();
}

// Why no ad came.
enum class NoAd { RemovedAds, Interval, NothingLoaded, RewardedLoading, NoInternet };

const char* NoAdName(NoAd cause) {
    switch (cause) {
        case NoAd::RemovedAds: return "removed_ads";
        case NoAd::Interval: return "interval";
        case NoAd::NothingLoaded: return "nothing_loaded";
        case NoAd::RewardedLoading: return "rewarded_loading";
        case NoAd::NoInternet: return "no_internet";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn when a new cause has no name.
    return "?";
}

void PrintTo(NoAd cause, std::ostream* os) { *os << NoAdName(cause); }

// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique.
// "inventory sell all, nothing listed" becomes "inventory_sell_all__nothing_listed", so two rows
// must differ in more than punctuation.
std::string CaseName(const char* name) {
    std::string text = name;
    for (char& c : text) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can have.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return text;
}

// What runs at once: everything up to the overlay's first fade, whose end comes later.
Lines UpToFirstFade(const Lines& lines) {
    // For main menu play without an ad this keeps "vibrate light", "sound ButtonClick" and
    // "overlay show 0.3"; hiding the page and loading the world wait for the fade to end. A list
    // without a fade comes back whole.
    Lines prefix;
    for (const auto& line : lines) {
        prefix.push_back(line);
        if (line.starts_with("overlay show")) break;
    }
    return prefix;
}

}  // namespace

class PlacementWithAdTest : public PlacementTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementWithAdTest, RunsItsStepsAroundTheAdInOrder) {
    const Placement& p = GetParam();
    StartAds();
    LoadFullScreen(p.format);
    p.arrange(*this);
    // Drops what arranging left behind, such as amounts being set or a chest being unlocked, so
    // that the lists start at the press.
    timeline.Clear();

    p.press(*this);
    EXPECT_EQ(PositionOf(p.format), std::optional<std::string>(p.placement));
    // The ad is still on screen at this point, so a line from afterwards showing up here would
    // mean the game went on too early.
    EXPECT_EQ(timeline.Entries(), Join({p.before, {ShowAd(p.format)}, p.after})) << "at once";

    WatchFullScreen(p.format);
    // One second outlasts the 0.3 second fade, after which the page is hidden, the world loads and
    // the overlay is told to hide.
    Advance(1.0);
    EXPECT_EQ(timeline.Entries(), Join({p.before, {ShowAd(p.format)}, p.after, p.afterwards}));
    if (p.check) p.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacementWithAdTest, ::testing::ValuesIn(Placements()),
                         [](const auto& info) { return CaseName(info.param.name); });

using NoAdCase = std::pair<Placement, NoAd>;

// Pairs the rows with the causes that fit their format: eight interstitial rows with three causes
// and three rewarded rows with two make 30 cases.
std::vector<NoAdCase> NoAdCases() {
    std::vector<NoAdCase> cases;
    for (const Placement& p : Placements()) {
        const auto causes = p.format == F::Rewarded
                                ? std::vector<NoAd>{NoAd::RewardedLoading, NoAd::NoInternet}
                                : std::vector<NoAd>{NoAd::RemovedAds, NoAd::Interval, NoAd::NothingLoaded};
        for (NoAd cause : causes) cases.emplace_back(p, cause);
    }
    return cases;
}

class PlacementWithoutAdTest : public PlacementTest, public ::testing::WithParamInterface<NoAdCase> {
protected:
    void Arrange(NoAd cause) {
        switch (cause) {
            case NoAd::RemovedAds:
                StartAds();
                // An ad is loaded first, so that the removal alone has to keep it from showing.
                LoadFullScreen(F::Interstitial);
                AdsUtility::SetRemovedAds(true);
                break;
            case NoAd::Interval:  // loaded, but within the start delay
                // The same start as StartAds but with 2 seconds in place of 10. The ad is ready,
                // which leaves the time limit as the reason it stays away.
                AdsUtility::Initiate();
                StartMediationSdk();
                Advance(2.0);
                LoadFullScreen(F::Interstitial);
                break;
            case NoAd::NothingLoaded:
            // The two causes share one setup: the SDK has started, but LoadFullScreen is not
            // called, so no ad is ready. They differ in format and in the name shown.
            case NoAd::RewardedLoading: StartAds(); break;
            case NoAd::NoInternet:
                StartAds();
                // The connection goes away after the SDK has started, so start-up itself is not
                // affected.
                E().GetDevice().SetReachability(engine::InternetReachability::NotReachable);
                break;
        }
    }
};

TEST_P(PlacementWithoutAdTest, GoesOnAtOnceOrNotAtAll) {
    const auto& [p, cause] = GetParam();
    Arrange(cause);
    p.arrange(*this);
    timeline.Clear();

    p.press(*this);
    // The name is stored even though no ad follows, so it is set as part of the request and not
    // when an ad opens.
    EXPECT_EQ(PositionOf(p.format), std::optional<std::string>(p.placement));
    // An interstitial placement goes on as if the ad had closed at once; a rewarded one
    // gives nothing.
    const bool rewarded = p.format == F::Rewarded;
    // Without an ad the continuation runs inside the request, ahead of the handler's remaining
    // lines. Pause close therefore reads "page hidden UIPause", "vibrate light", "sound
    // ButtonClick", the reverse of its order with an ad.
    const Lines expected = rewarded ? Join({p.before, p.after}) : Join({p.before, p.afterwards, p.after});
    // Cut at the first fade because the lines behind it need time to pass. The full list is
    // compared after the next second.
    EXPECT_EQ(timeline.Entries(), UpToFirstFade(expected)) << "at once";
    Advance(1.0);
    EXPECT_EQ(timeline.Entries(), expected);
    EXPECT_TRUE(mediation.Calls("ShowAd").empty());
    if (p.check && !rewarded) p.check(*this);
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacementWithoutAdTest, ::testing::ValuesIn(NoAdCases()), [](const auto& info) {
    // The cause is appended because a row appears once for each of its causes, and its name alone
    // would be a duplicate.
    return CaseName(info.param.first.name) + "_" + NoAdName(info.param.second);
});

TEST_F(PlacementTest, SellAllForAnAdWithNothingListedAsksForNothingAndKeepsThePlacementName) {
    StartAds();
    // An ad is made ready, so the absence of a ShowAd call cannot be put down to a missing ad.
    LoadFullScreen(F::Rewarded);
    // A name that this button does not use itself. If the press stored its own name, the
    // comparison at the end would fail.
    AdsPosition::positionRewarded() = "chest_unlock";
    OpenPage<UIInventory>();
    // Counted after the page has opened, so queries and loads made while opening it do not blur
    // the result.
    const size_t readyQueries = CallCount("IsAdReady", F::Rewarded);
    const size_t loads = CallCount("LoadAd", F::Rewarded);
    timeline.Clear();

    inventory->sellAllForAdButton->Click();
    Advance(1.0);
    EXPECT_EQ(CallCount("IsAdReady", F::Rewarded), readyQueries);
    EXPECT_EQ(CallCount("LoadAd", F::Rewarded), loads);
    EXPECT_TRUE(mediation.Calls("ShowAd").empty());
    EXPECT_EQ(AdsPosition::positionRewarded(), std::optional<std::string>("chest_unlock"));
    EXPECT_TRUE(timeline.Entries().empty());
}

TEST_F(PlacementTest, ASaleWhoseRowWentAwayDuringTheAdChangesNothing) {
    StartAds();
    LoadFullScreen(F::Interstitial);
    Hold(CurrencyType::Wood, 10, 2);
    OpenPage<UIInventory>();
    tmpl::InventoryRow* row = RowOf(CurrencyType::Wood);
    ASSERT_NE(row, nullptr);
    row->SetSelectedCount(10);
    row->SellButton().Click();
    // The ad must really be on screen now, otherwise the sale would already be over and removing
    // the row would test nothing.
    ASSERT_EQ(mediation.Calls("ShowAd").size(), 1u);

    // The row goes while its sale of 10 units for 20 coins is still waiting for the ad to close.
    // The frame that follows gives the destruction time to take effect.
    E().Destroy(row->GetSceneObject());
    Frames(1);
    WatchFullScreen(F::Interstitial);
    EXPECT_EQ(tmpl::CurrencyStore::Amount(CurrencyType::Coins), 0);
    EXPECT_EQ(tmpl::CurrencyStore::Amount(CurrencyType::Wood), 10) << "nothing was taken";
}

TEST_F(PlacementTest, ThreeTimesAHugeSaleStopsAtTheLargestCoinAmount) {
    StartAds();
    LoadFullScreen(F::Rewarded);
    Hold(CurrencyType::Iron, 1000000, 1000);  // a sale value of 1e9: three times it overflows an int
    OpenPage<UIInventory>();
    inventory->sellAllForAdButton->Click();
    WatchFullScreen(F::Rewarded);
    // Three times 1,000,000,000 is 3,000,000,000, above the int limit of 2,147,483,647. The coins
    // must stop at that limit and not wrap to a negative number, while the iron is still taken in
    // full.
    EXPECT_EQ(tmpl::CurrencyStore::Amount(CurrencyType::Coins), std::numeric_limits<int>::max());
    EXPECT_EQ(tmpl::CurrencyStore::Amount(CurrencyType::Iron), 0);
}
