/*
 * Checks the skins controller through its static calls, the notices it raises and the keys it
 * leaves in storage. StartSkins subscribes the recorder before Initialise runs, so the notices of
 * a first run are caught too; tests about later calls clear the list first. Tests about earlier
 * runs fill the store before StartSkins, because Initialise decides from what it finds there.
 * Saved reads the saved snapshot while E().Store() reads the live store, so a value that was set
 * but not saved shows up as a difference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "platform/template/characters/player_behavior.h"
#include "skins_fixture.h"

using engine::StoredValue;
using Strings = std::vector<std::string>;

using PlayerSkinsControllerTest = SkinsTest;

TEST_F(PlayerSkinsControllerTest, AFirstRunUnlocksAndPutsOnTheFirstSkinAndSavesBoth) {
    StartSkins({"A", "B", "C"});
    // The unlock is announced before the selection.
    EXPECT_EQ(notices, (Strings{"unlocked A", "selected A"}));
    EXPECT_EQ(Saved("SkinUnlocked_A"), StoredValue(1));
    EXPECT_EQ(Saved("SelectedSkinID"), StoredValue(std::string("A")));
    EXPECT_EQ(ActiveId(), "A");
    EXPECT_FALSE(PlayerSkinsController::IsSkinUnlocked("B"));
    EXPECT_FALSE(PlayerSkinsController::IsSkinUnlocked("C"));
}

TEST_F(PlayerSkinsControllerTest, ASecondRunFindsTheSelectionAndRaisesNothing) {
    StartSkins();
    PlayerSkinsController::UnlockSkin("B", true);
    RestartApp();
    // The list belongs to the fixture and outlives the restart; without this the first run's four
    // notices (A and B, each unlocked and selected) would still be in it.
    notices.clear();
    StartSkins();
    EXPECT_EQ(notices, Strings{});
    EXPECT_EQ(ActiveId(), "B");
    EXPECT_TRUE(PlayerSkinsController::IsSkinUnlocked("A"));
    EXPECT_TRUE(PlayerSkinsController::IsSkinUnlocked("B"));
}

// What Initialise does on storage left by earlier runs.
struct StartingStore {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the suite.
    const char* name;
    std::function<void(engine::KeyValueStore&)> fill;
    Strings notices;
    std::string active;
    // GoogleTest finds this by argument lookup and prints the name in its reports instead of the
    // raw bytes of the struct.
    friend void PrintTo(const StartingStore& c, std::ostream* os) { *os << c.name; }
};

class PlayerSkinsControllerStartTest : public SkinsTest, public ::testing::WithParamInterface<StartingStore> {};

// The first four rows have no usable selection, so A is put on; its unlock is announced too unless
// its key already holds exactly 1. An empty text or an integer under SelectedSkinID counts as no
// selection. The last row has one, so Initialise raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Stores, PlayerSkinsControllerStartTest,
    ::testing::Values(
        StartingStore{"FirstSkinUnlockedButNothingWorn",
                      [](engine::KeyValueStore& s) { s.SetInt("SkinUnlocked_A", 1); },
                      {"selected A"}, "A"},
        StartingStore{"FirstSkinMarkedWithAnotherValue",
                      [](engine::KeyValueStore& s) { s.SetInt("SkinUnlocked_A", 2); },
                      {"unlocked A", "selected A"}, "A"},
        StartingStore{"AnEmptySelection",
                      [](engine::KeyValueStore& s) { s.SetString("SelectedSkinID", ""); },
                      {"unlocked A", "selected A"}, "A"},
        StartingStore{"ASelectionStoredAsAnotherType",
                      [](engine::KeyValueStore& s) { s.SetInt("SelectedSkinID", 3); },
                      {"unlocked A", "selected A"}, "A"},
        StartingStore{"AnotherSkinWorn",
                      [](engine::KeyValueStore& s) {
                          s.SetInt("SkinUnlocked_C", 1);
                          s.SetString("SelectedSkinID", "C");
                      },
                      {}, "C"}),
    [](const auto& info) { return info.param.name; });

TEST_P(PlayerSkinsControllerStartTest, InitialiseActivatesTheDefaultSkinOnlyWithoutAStoredSelection) {
    // Must come before StartSkins, since Initialise reads the store once it runs.
    GetParam().fill(E().Store());
    StartSkins();
    EXPECT_EQ(notices, GetParam().notices);
    EXPECT_EQ(ActiveId(), GetParam().active);
}

TEST_F(PlayerSkinsControllerTest, AStaleStoredIdAnswersTheFirstSkinAndStaysStoredUntilTheNextSelection) {
    // Z is in no database here, as after a skin was taken out of the list. The stored text is not
    // empty, so Initialise treats it as a selection and neither unlocks nor selects A.
    E().Store().SetString("SelectedSkinID", "Z");
    StartSkins();
    EXPECT_EQ(notices, Strings{}) << "a stored selection stays in force";
    // Taken after Initialise, so that only the reads below are measured.
    const int saves = store->SaveAttemptCount();
    EXPECT_EQ(ActiveId(), "A");
    // Asked twice, so that an answer which changed after the first fallback would show.
    EXPECT_EQ(ActiveId(), "A");
    EXPECT_EQ(E().Store().GetString("SelectedSkinID"), "Z");
    EXPECT_EQ(store->SaveAttemptCount(), saves) << "the fallback is not written back";
    EXPECT_FALSE(PlayerSkinsController::IsSkinUnlocked("A")) << "worn, yet never recorded as unlocked";

    PlayerSkinsController::UnlockSkin("B", true);
    EXPECT_EQ(E().Store().GetString("SelectedSkinID"), "B");
}

// One call after the first run (A unlocked and worn): what it announces and who is worn.
struct SkinCall {
    const char* name;
    std::function<void()> call;
    // Counted from after the first run, so A's own two notices are not among them.
    Strings notices;
    std::string active;
    Strings unlocked;  // of A, B, C
    friend void PrintTo(const SkinCall& c, std::ostream* os) { *os << c.name; }
};

class PlayerSkinsControllerCallTest : public SkinsTest, public ::testing::WithParamInterface<SkinCall> {};

using C = PlayerSkinsController;
// Each row starts from A unlocked and worn. A selection needs a listed, unlocked skin, and
// selecting the worn one still announces it. The ids in the last column follow the order A, B, C
// in which the test looks them up, not the order of the calls.
INSTANTIATE_TEST_SUITE_P(
    Calls, PlayerSkinsControllerCallTest,
    ::testing::Values(
        SkinCall{"UnlockAndSelect", [] { C::UnlockSkin("B", true); }, {"unlocked B", "selected B"}, "B", {"A", "B"}},
        SkinCall{"UnlockOnly", [] { C::UnlockSkin("B", false); }, {"unlocked B"}, "A", {"A", "B"}},
        SkinCall{"UnlockTwiceIgnoresTheSecondAndItsSelect",
                 [] {
                     C::UnlockSkin("B", false);
                     // B is already unlocked, so the whole call is dropped, the request to select
                     // included, and A stays on.
                     C::UnlockSkin("B", true);
                 },
                 {"unlocked B"}, "A", {"A", "B"}},
        SkinCall{"SelectALockedSkin", [] { C::SelectSkin("C"); }, {}, "A", {"A"}},
        SkinCall{"SelectTheWornSkinAgain", [] { C::SelectSkin("A"); }, {"selected A"}, "A", {"A"}},
        SkinCall{"SelectAnOwnedSkin",
                 [] {
                     C::UnlockSkin("C", false);
                     C::SelectSkin("C");
                 },
                 {"unlocked C", "selected C"}, "C", {"A", "C"}},
        SkinCall{"UnknownIdsDoNothing",
                 [] {
                     C::UnlockSkin("Z", true);
                     C::SelectSkin("Z");
                     // Were case ignored, this would match A, and the row could no longer tell a
                     // refused id from an already unlocked one by its name alone.
                     C::UnlockSkin("a", true);  // ordinal: no case folding
                 },
                 {}, "A", {"A"}}),
    [](const auto& info) { return info.param.name; });

TEST_P(PlayerSkinsControllerCallTest, AnnouncesInOrderAndSavesWhatChanged) {
    StartSkins();
    // Drops the first run's "unlocked A" and "selected A".
    notices.clear();
    GetParam().call();
    EXPECT_EQ(notices, GetParam().notices);
    EXPECT_EQ(ActiveId(), GetParam().active);
    // Reads the saved snapshot, so a selection that only reached memory would fail here.
    EXPECT_EQ(Saved("SelectedSkinID"), StoredValue(GetParam().active)) << "saved at once";
    Strings unlocked;
    for (const char* id : {"A", "B", "C"}) {
        // A key that is absent gives an empty optional, which equals no value, so a locked skin is
        // simply left out.
        if (Saved(C::GetSkinUnlockKey(id)) == StoredValue(1)) unlocked.push_back(id);
    }
    EXPECT_EQ(unlocked, GetParam().unlocked) << "saved at once";
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
}

TEST_F(PlayerSkinsControllerTest, IgnoredCallsWriteNothing) {
    StartSkins();
    const auto before = store->Values();
    // The values alone would not reveal a rewrite of the same data; the count of save attempts
    // does.
    const int saves = store->SaveAttemptCount();
    // The four calls cover the ways to be ignored: already unlocked, still locked, and an unknown
    // id for both methods.
    C::UnlockSkin("A", true);
    C::SelectSkin("C");
    C::UnlockSkin("Z", true);
    C::SelectSkin("Z");
    EXPECT_EQ(store->Values(), before);
    EXPECT_EQ(store->SaveAttemptCount(), saves);
}

TEST_F(PlayerSkinsControllerTest, TheUnlockKeyIsThePrefixAndTheIdAndOnlyOneMeansUnlocked) {
    StartSkins();
    EXPECT_EQ(C::GetSkinUnlockKey("B"), "SkinUnlocked_B");
    EXPECT_EQ(C::GetSkinData("B")->GetUnlockKey(), "SkinUnlocked_B");
    // Written straight to the store, past UnlockSkin, to show that the controller and the skin's
    // own data read the key the same way.
    E().Store().SetInt("SkinUnlocked_B", 2);
    EXPECT_FALSE(C::IsSkinUnlocked("B"));
    EXPECT_FALSE(C::GetSkinData("B")->IsUnlocked());
    E().Store().SetString("SkinUnlocked_B", "1");
    EXPECT_FALSE(C::IsSkinUnlocked("B")) << "a text is not the integer 1";
    E().Store().SetInt("SkinUnlocked_Q", 1);
    EXPECT_TRUE(C::IsSkinUnlocked("Q")) << "the store alone answers, listed or not";
}

TEST_F(PlayerSkinsControllerTest, TheListIsTheDatabasesOwnAndLookUpsFindTheFirstMatch) {
    // B is listed twice, at indexes 1 and 2; a look-up has to stop at index 1.
    auto database = Database({"A", "B", "B"});
    Controller(database).Initialise();
    // Compares addresses: the controller hands out the database's own vector, not a copy, so a
    // change to the database shows through it.
    EXPECT_EQ(C::availableSkins().get(), &database->skins);
    EXPECT_EQ(C::GetSkinData("B").get(), &database->skins[1]);
    EXPECT_EQ(C::GetSkinData("Z"), nullptr);
}

TEST_F(PlayerSkinsControllerTest, AHeldSkinOutlivesTheControllerAndItsDatabase) {
    // The database is a temporary moved into the controller, so the test keeps no owner of its
    // own. Only the pointer taken from GetSkinData can keep the skin alive once the controller is
    // destroyed.
    auto& controller = Controller(Database({"A", "B"}));
    controller.Initialise();
    const auto skin = C::GetSkinData("B");
    E().Destroy(controller.GetSceneObject());
    Frames(1);
    EXPECT_EQ(skin->ID(), "B");
}

// Initialise with nothing to work with: one error line naming the controller, and no skins.
struct BadDatabase {
    const char* name;
    // False gives the controller a null database, true gives it one whose list is empty.
    bool present;
    const char* error;
    friend void PrintTo(const BadDatabase& c, std::ostream* os) { *os << c.name; }
};

class PlayerSkinsControllerErrorTest : public SkinsTest, public ::testing::WithParamInterface<BadDatabase> {};

INSTANTIATE_TEST_SUITE_P(Databases, PlayerSkinsControllerErrorTest,
                         ::testing::Values(BadDatabase{"Missing", false, "Chưa gán database vào PlayerSkinsController!"},
                                           BadDatabase{"Empty", true, "Chưa có skin nào trong database!"}),
                         [](const auto& info) { return info.param.name; });

TEST_P(PlayerSkinsControllerErrorTest, LogsOneErrorWithTheControllerAndLeavesEveryCallInert) {
    // StartSkins would always supply a database, so the test does its steps by hand; watching
    // still comes before Initialise.
    Watch();
    auto& controller = Controller(GetParam().present ? Database({}) : nullptr);
    controller.Initialise();
    std::vector<engine::LogRecord> errors;
    for (const auto& r : logs->Records()) {
        if (r.level == engine::LogLevel::Error) errors.push_back(r);
    }
    // An assertion, because the lines below index the first entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, GetParam().error);
    EXPECT_EQ(errors[0].contextId, controller.GetInstanceID());

    // With A marked as unlocked, the missing list is what stops the selection, not a failed unlock
    // check.
    E().Store().SetInt("SkinUnlocked_A", 1);
    C::UnlockSkin("A", true);
    C::SelectSkin("A");
    EXPECT_EQ(C::availableSkins(), nullptr);
    EXPECT_EQ(C::GetSkinData("A"), nullptr);
    EXPECT_EQ(C::GetActiveSkin(), nullptr);
    EXPECT_EQ(notices, Strings{});
    EXPECT_FALSE(E().Store().HasKey("SelectedSkinID"));
}

TEST_F(SkinsTest, ThePlayerWearsTheActiveSkinAndFollowsEverySelection) {
    StartSkins();
    // The player is added after the skins are initialised, and the frame lets it build its model
    // before Graphics is read.
    auto& player = E().CreateObject("player").AddComponent<tmpl::PlayerBehavior>();
    Frames(1);
    ASSERT_NE(player.Graphics(), nullptr);
    // The fixture's model function names its object after the skin, so the name tells whose model
    // is worn.
    EXPECT_EQ(player.Graphics()->GetName(), "model A");
    PlayerSkinsController::UnlockSkin("B", true);
    Frames(1);
    ASSERT_NE(player.Graphics(), nullptr);
    EXPECT_EQ(player.Graphics()->GetName(), "model B");
    // Were the old model left in place beside the new one, there would be two children.
    EXPECT_EQ(player.GetSceneObject().GetChildren().size(), 1u) << "the old model went";
}
