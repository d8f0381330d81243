/*
 * Checks how the user record is loaded, counted and saved as JSON text under one key of the store.
 * Loading reads the text, or begins a fresh record if it is absent or unusable, and then adds the
 * present session; nothing reaches the store until a save. Tests put text straight into the store
 * or restart the app, then compare the count, the removed-ads flag and the warnings. A plain load
 * does nothing once a record is loaded, so loops over stored texts force a reload.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "startup/user_data.h"
#include "support/engine_fixture.h"

class UserDataTest : public EngineTest {};

TEST_F(UserDataTest, FirstLoadCountsTheSessionAndASecondLoadDoesNothing) {
    EXPECT_FALSE(UserData::IsLoaded());
    EXPECT_TRUE(UserData::Load(false));
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_FALSE(UserData::current().removedAds);
    EXPECT_TRUE(UserData::IsLoaded());
    EXPECT_FALSE(UserData::Load(false));
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_TRUE(UserData::Load(true)) << "a forced reload counts a further session";
    EXPECT_EQ(UserData::current().sessionCount, 1) << "nothing was saved, so it re-reads the empty store";
}

TEST_F(UserDataTest, AStoredRecordIsCountedOnAndSavedInMemberOrder) {
    // The stored 7 becomes 8 on loading. The saved text is compared as a whole, which fixes the
    // member order as well as the values.
    store->SetString("user_data", R"({"sessionCount":7,"removedAds":false})");
    UserData::Load(false);
    EXPECT_EQ(UserData::current().sessionCount, 8);
    UserData::Save();
    EXPECT_EQ(std::get<std::string>(store->SavedSnapshot().at("user_data")), R"({"sessionCount":8,"removedAds":false})");
}

TEST_F(UserDataTest, SaveBeforeAnyLoadLeavesTheStoreUntouched) {
    UserData::Save();
    EXPECT_FALSE(store->HasKey("user_data"));
    // Attempts are counted too, so a save that reached the store and failed there would not pass.
    EXPECT_EQ(store->SaveAttemptCount(), 0);
}

TEST_F(UserDataTest, SessionsCountAcrossAppRestarts) {
    for (int expected = 1; expected <= 3; ++expected) {
        UserData::Load(false);
        EXPECT_EQ(UserData::current().sessionCount, expected);
        // The restart keeps only what was saved, so without this line each run would count 1
        // again.
        UserData::Save();
        RestartApp();
    }
}

TEST_F(UserDataTest, TextThatIsNotAnObjectStartsAFreshRecordWithOneWarning) {
    const char* cases[] = {"not json", "[1,2]", "42", R"({"sessionCount":)"};
    for (const char* text : cases) {
        store->SetString("user_data", text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, 1) << text;
    }
    // The log is not cleared between the four texts, so this total stands for one warning each.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), 4u);
}

TEST_F(UserDataTest, MissingMembersKeepTheirInitialValuesAndOthersAreIgnored) {
    store->SetString("user_data", R"({"removedAds":true,"extra":1})");
    UserData::Load(false);
    // The absent count starts at 0 and this session makes it 1. Neither the gap nor the unknown
    // member is worth a warning.
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_TRUE(UserData::current().removedAds);
    EXPECT_TRUE(logs->Records().empty());
}

// Any JSON number is a count, clamped to [0, int32 max] before this session is added.
TEST_F(UserDataTest, AnyStoredNumberIsReadAndClampedBeforeTheSessionIsCounted) {
    struct Case {
        const char* text;
        int32_t afterLoad;
        size_t warnings;
    };
    // The limit applies before and after the addition: 2147483646 + 1 reaches the maximum, and
    // 2147483647 stays there instead of overflowing. Out-of-range numbers are clamped with a
    // warning, so -1 becomes 0 and then 1. Fractions are cut toward zero silently: 3.9 gives 3 + 1
    // = 4, and -0.5 gives 0 + 1 = 1.
    const Case cases[] = {
        {R"({"sessionCount":2147483646})", 2147483647, 0},
        {R"({"sessionCount":2147483647})", 2147483647, 0},
        {R"({"sessionCount":5000000000})", 2147483647, 1},
        {R"({"sessionCount":18446744073709551615})", 2147483647, 1},
        {R"({"sessionCount":184467440737095516150})", 2147483647, 1},  // beyond 64 bits
        {R"({"sessionCount":1e300})", 2147483647, 1},
        {R"({"sessionCount":-5000000000})", 1, 1},
        {R"({"sessionCount":-1})", 1, 1},
        {R"({"sessionCount":-0.5})", 1, 0},
        {R"({"sessionCount":3.0})", 4, 0},
        {R"({"sessionCount":3.9})", 4, 0},
        {R"({"sessionCount":0})", 1, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the number of warnings belongs to this text alone.
        logs->Clear();
        store->SetString("user_data", c.text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, c.afterLoad) << c.text;
        EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), c.warnings) << c.text;
    }
}

TEST_F(UserDataTest, BothMembersSurviveARestart) {
    // The false pass follows the true one on the same store, so it also shows that a saved true
    // can be turned back. Counts run 1 then 2 in the first pass, and 2 then 3 in the second.
    for (const bool removedAds : {true, false}) {
        UserData::Load(true);
        const int32_t sessions = UserData::current().sessionCount;
        UserData::current().removedAds = removedAds;
        UserData::Save();
        RestartApp();
        UserData::Load(false);
        EXPECT_EQ(UserData::current().removedAds, removedAds);
        EXPECT_EQ(UserData::current().sessionCount, sessions + 1);
    }
}

TEST_F(UserDataTest, ACountOfTheWrongTypeStartsAFreshRecordAndTheWarningQuotesAtMost200Characters) {
    // Each text carries removedAds as true, so a load that kept the readable member beside the bad
    // count would be noticed.
    const std::string cases[] = {
        R"({"sessionCount":"7","removedAds":true})",
        R"({"sessionCount":true,"removedAds":true})",
        R"({"sessionCount":null,"removedAds":true})",
        R"({"sessionCount":[7],"removedAds":true})",
        R"({"sessionCount":"7","removedAds":true,"padding":")" + std::string(5000, 'x') + R"("})",
    };
    for (const std::string& text : cases) {
        logs->Clear();
        store->SetString("user_data", text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, 1) << text.substr(0, 60);
        EXPECT_FALSE(UserData::current().removedAds) << "a fresh record";
        const auto warnings = logs->Texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        const std::string prefix = "Stored user data has a session count that is not a number; starting a fresh record: ";
        ASSERT_EQ(warnings[0].rfind(prefix, 0), 0u) << warnings[0];
        // The quote may have 200 characters and three more. The text padded with 5000 characters
        // is the one that tests this.
        EXPECT_LE(warnings[0].size() - prefix.size(), 200u + 3u);
        // The texts without padding are shorter than 50 characters and are therefore compared to
        // their end.
        EXPECT_EQ(warnings[0].substr(prefix.size(), 50), text.substr(0, 50));
    }
}
