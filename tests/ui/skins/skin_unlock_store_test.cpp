/*
 * Checks SkinUnlockStore cards together with PlayerSkinsController, the ads manager and a
 * simulated mediation SDK. ThreeCards prepares skins and cards, AdsReady brings the ad side up
 * with chosen formats loaded, then a test clicks a card's button, ends the ad through the
 * simulator and compares what the cards show, the recorded notices and the worn skin. Unlocking
 * goes through a rewarded ad and selecting through an interstitial, so with an ad on screen the
 * cards stay as they were until it ends. ThreeCards runs before AdsReady, and its notices are
 * cleared so that a test sees just the ones it causes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ads/core/ads_position.h"
#include "ads/core/ads_utility.h"
#include "ads/mediation/max_ads_manager.h"
#include "gameplay/skins/skins_fixture.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"
#include "platform/sdk/sdk_registry.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "ui/skin_unlock_store.h"

using C = PlayerSkinsController;
using Format = sdk::FullScreenFormat;

class SkinUnlockStoreTest : public SkinsTest {
protected:
    // Members are built before this body runs, so the registry receives the address of a finished
    // simulator. It belongs to the fixture and must be registered before AdsReady starts the
    // manager.
    SkinUnlockStoreTest() { sdk::SdkRegistry::Current().mediation = &mediation; }

    // A card as the scene builds it: its elements as children, all shown, fields set while
    // it is inactive.
    SkinUnlockStore& Card(const std::string& skinID) {
        auto& root = E().CreateObject("card " + skinID);
        root.SetActive(false);
        auto& card = root.AddComponent<SkinUnlockStore>();
        card.skinID = skinID;
        card.unlockButton = &E().CreateObject("unlock", &root).AddComponent<engine::Button>();
        card.selectButton = &E().CreateObject("select", &root).AddComponent<engine::Button>();
        card.selectImage = &E().CreateObject("marker", &root).AddComponent<engine::Image>();
        card.selectedText = &E().CreateObject("label", &root).AddComponent<engine::TextLabel>();
        // By now the skin ID and the four element references are set, so whatever the card does on
        // activation finds them.
        root.SetActive(true);
        return card;
    }
    // Skins A, B, C after a first run (A worn), C owned, and a card for each, started.
    void ThreeCards() {
        StartSkins();
        // Passing false leaves C owned but not worn, so A keeps the marker.
        C::UnlockSkin("C", false);
        cards = {&Card("A"), &Card("B"), &Card("C")};
        // The cards need this frame to start; clearing the notices afterwards drops the ones
        // caused by the setup.
        Frames(1);
        notices.clear();
    }

    // The card's shown elements: "unlock", "select", "marker label", or a mix.
    static std::string Shows(const SkinUnlockStore& card) {
        std::string shown;
        auto add = [&shown](const engine::Component& element, const char* name) {
            // ActiveSelf reads the element's own flag, so the text can be taken from a card that
            // is itself inactive, as the catch-up test does.
            if (!element.GetSceneObject().ActiveSelf()) return;
            if (!shown.empty()) shown += " ";
            shown += name;
        };
        add(*card.unlockButton, "unlock");
        add(*card.selectButton, "select");
        add(*card.selectImage, "marker");
        add(*card.selectedText, "label");
        return shown;
    }
    Strings Shown() const {
        Strings shown;
        for (const auto* card : cards) shown.push_back(Shows(*card));
        return shown;
    }

    // The mediation SDK started, past the manager's start delay, with these formats loaded.
    void AdsReady(std::vector<Format> formats) {
        MAXAdsManager::Instance().Initialize(nullptr);
        mediation.CompleteInitialization();
        Frames(1);
        Advance(10.0);
        // An empty list leaves the SDK running with nothing loaded, which the tests without an ad
        // rely on.
        for (Format format : formats) {
            // A failed ASSERT returns from this helper only; the calling test goes on.
            ASSERT_TRUE(mediation.CompleteLoad(format));
        }
        Frames(1);
    }
    size_t ShowCount(Format format) const { return mediation.Calls("ShowAd", format).size(); }
    // The reward notice and the close, then the quarter second the manager waits with it.
    void WatchRewardedToTheEnd() {
        mediation.FireReward();
        mediation.Hide(Format::Rewarded);
        Frames(1);
        // Twice the manager's quarter second, so the reward has been handed over when this
        // returns.
        Advance(0.5);
    }

    sim::SimMediationSdk mediation;
    // Plain pointers to components in the scene. A test that destroys a card must erase its entry
    // before calling Shown, which reads through each of them.
    std::vector<SkinUnlockStore*> cards;
};

TEST_F(SkinUnlockStoreTest, AtStartEveryCardShowsItsSkinsState) {
    ThreeCards();
    // In card order: A is worn, B is locked, C is owned but not worn.
    EXPECT_EQ(Shown(), (Strings{"marker label", "unlock", "select"}));
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
}

TEST_F(SkinUnlockStoreTest, AWornSkinNeverRecordedAsUnlockedShowsTheUnlockButtonAndTheMarker) {
    E().Store().SetString("SelectedSkinID", "gone");  // a stale selection: A is worn, never unlocked
    StartSkins();
    cards = {&Card("A"), &Card("B")};
    Frames(1);
    // The unlock button follows the unlocked record and the marker follows the worn skin, so A
    // shows both at once.
    EXPECT_EQ(Shown(), (Strings{"unlock marker label", "unlock"}));
}

TEST_F(SkinUnlockStoreTest, UnlockingBThroughItsCardPutsItOnAndMovesEveryCardsMarker) {
    ThreeCards();
    AdsReady({Format::Rewarded});
    ASSERT_TRUE(cards[1]->unlockButton->Click());
    EXPECT_EQ(ShowCount(Format::Rewarded), 1u);
    EXPECT_EQ(AdsPosition::positionRewarded(), "unlock_skin");
    EXPECT_EQ(Shown(), (Strings{"marker label", "unlock", "select"})) << "nothing before the reward";

    WatchRewardedToTheEnd();
    // A lost the marker but is recorded as unlocked, so it now offers the select button.
    EXPECT_EQ(Shown(), (Strings{"select", "marker label", "select"}));
    EXPECT_EQ(ActiveId(), "B");
    EXPECT_EQ(Saved("SkinUnlocked_B"), engine::StoredValue(1));
    // The unlock puts it on, and the card puts it on once more.
    EXPECT_EQ(notices, (Strings{"unlocked B", "selected B", "selected B"}));
}

// A rewarded ad that does not end with the reward changes nothing.
struct RewardMiss {
    const char* name;
    std::function<void(sim::SimMediationSdk&)> after;  // what happens after the click
    // When false, no rewarded ad is loaded and the click finds nothing to show.
    bool adReady;
    // googletest finds this function by argument-dependent lookup and prints the case name in
    // place of the object's raw bytes.
    friend void PrintTo(const RewardMiss& c, std::ostream* os) { *os << c.name; }
};

class SkinUnlockStoreRewardMissTest : public SkinUnlockStoreTest, public ::testing::WithParamInterface<RewardMiss> {};

// ClosedEarly hides the ad without firing the reward, FailedToDisplay reports a display failure,
// and NoneReady has nothing to do after the click because no ad was loaded.
INSTANTIATE_TEST_SUITE_P(
    Misses, SkinUnlockStoreRewardMissTest,
    ::testing::Values(RewardMiss{"ClosedEarly", [](sim::SimMediationSdk& m) { m.Hide(Format::Rewarded); }, true},
                      RewardMiss{"FailedToDisplay", [](sim::SimMediationSdk& m) { m.FailDisplay(Format::Rewarded); }, true},
                      RewardMiss{"NoneReady", [](sim::SimMediationSdk&) {}, false}),
    [](const auto& info) { return info.param.name; });

TEST_P(SkinUnlockStoreRewardMissTest, TheSkinStaysLockedAndNoCardChanges) {
    ThreeCards();
    AdsReady(GetParam().adReady ? std::vector<Format>{Format::Rewarded} : std::vector<Format>{});
    cards[1]->unlockButton->Click();
    GetParam().after(mediation);
    Frames(1);
    // Longer than the quarter second the manager waits with a reward, so a late unlock would show
    // in the checks below.
    Advance(1.0);
    EXPECT_EQ(Shown(), (Strings{"marker label", "unlock", "select"}));
    EXPECT_FALSE(C::IsSkinUnlocked("B"));
    EXPECT_EQ(notices, Strings{});
}

TEST_F(SkinUnlockStoreTest, SelectingAnOwnedSkinMovesTheMarkerOnEveryCardOnceTheInterstitialCloses) {
    ThreeCards();
    AdsReady({Format::Interstitial});
    ASSERT_TRUE(cards[2]->selectButton->Click());
    EXPECT_EQ(ShowCount(Format::Interstitial), 1u);
    EXPECT_EQ(AdsPosition::positionInterstitial(), "select_skin");
    EXPECT_EQ(Shown(), (Strings{"marker label", "unlock", "select"})) << "while the ad is on screen";

    mediation.Hide(Format::Interstitial);
    Frames(1);
    EXPECT_EQ(Shown(), (Strings{"select", "unlock", "marker label"}));
    // One notice, unlike the unlock path: C was owned already, so just the card puts it on.
    EXPECT_EQ(notices, Strings{"selected C"});
}

// With no interstitial shown, the closed action runs at once: the skin is put on without an ad.
struct NoInterstitial {
    const char* name;
    // Runs after AdsReady and right before the click.
    std::function<void()> arrange;
    friend void PrintTo(const NoInterstitial& c, std::ostream* os) { *os << c.name; }
};

class SkinUnlockStoreNoInterstitialTest : public SkinUnlockStoreTest,
                                          public ::testing::WithParamInterface<NoInterstitial> {};

INSTANTIATE_TEST_SUITE_P(Reasons, SkinUnlockStoreNoInterstitialTest,
                         ::testing::Values(NoInterstitial{"AdsRemoved", [] { AdsUtility::SetRemovedAds(true); }},
                                           NoInterstitial{"NothingLoaded", [] {}}),
                         [](const auto& info) { return info.param.name; });

TEST_P(SkinUnlockStoreNoInterstitialTest, SelectingAnOwnedSkinIsImmediate) {
    ThreeCards();
    AdsReady({});
    GetParam().arrange();
    // No frame is stepped between the click and the checks, so the skin must change within the
    // click.
    cards[2]->selectButton->Click();
    EXPECT_EQ(ShowCount(Format::Interstitial), 0u);
    EXPECT_EQ(Shown(), (Strings{"select", "unlock", "marker label"}));
    EXPECT_EQ(ActiveId(), "C");
}

TEST_F(SkinUnlockStoreTest, ACardForAnUnknownSkinLogsOnceAndStaysInert) {
    ThreeCards();
    auto& unknown = Card("Z");
    Frames(1);
    // Compares the whole error log, so a second message or one from another card would fail here
    // too.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error), Strings{"Không tìm thấy skin có ID: Z"});
    EXPECT_EQ(Shows(unknown), "unlock select marker label") << "as the scene left it";
    EXPECT_EQ(unknown.SkinData(), nullptr);
    // Without listeners the click further down has nothing to run, which is why no ad is requested
    // and A stays worn.
    EXPECT_EQ(unknown.unlockButton->ListenerCount(), 0u);
    EXPECT_EQ(unknown.selectButton->ListenerCount(), 0u);

    AdsReady({});
    unknown.selectButton->Click();
    // A refresh of all cards must also pass over this one, whose SkinData is null.
    SkinUnlockStore::UpdateUIAll();
    EXPECT_EQ(Shows(unknown), "unlock select marker label");
    EXPECT_EQ(ShowCount(Format::Interstitial), 0u);
    EXPECT_EQ(ActiveId(), "A");
}

TEST_F(SkinUnlockStoreTest, ACardThatWasInactiveCatchesUpWhenItComesBack) {
    ThreeCards();
    AdsReady({});
    cards[0]->GetSceneObject().SetActive(false);
    // With nothing loaded the selection takes effect inside the click, while card A is inactive.
    cards[2]->selectButton->Click();
    EXPECT_EQ(Shows(*cards[0]), "marker label") << "not refreshed while inactive";
    // Reactivation alone refreshes the card; no frame is stepped before the check.
    cards[0]->GetSceneObject().SetActive(true);
    EXPECT_EQ(Shown(), (Strings{"select", "unlock", "marker label"}));
}

// The reward comes after the ad closes; by then the list may be gone (a scene load). The
// skin is still the player's, and the cards still in the scene show it.
TEST_F(SkinUnlockStoreTest, ARewardEarnedAfterTheCardWasDestroyedStillUnlocksTheSkin) {
    ThreeCards();
    AdsReady({Format::Rewarded});
    cards[1]->unlockButton->Click();
    E().Destroy(cards[1]->GetSceneObject());
    Frames(1);
    // The component behind this entry is gone, and Shown would read through the pointer.
    cards.erase(cards.begin() + 1);

    WatchRewardedToTheEnd();
    EXPECT_EQ(ActiveId(), "B");
    EXPECT_TRUE(C::IsSkinUnlocked("B"));
    // A and C remain. Both are owned and B is worn, so each offers the select button.
    EXPECT_EQ(Shown(), (Strings{"select", "select"}));
}
