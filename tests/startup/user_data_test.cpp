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
    store->SetString("user_data", R"({"sessionCount":7,"removedAds":false})");
    UserData::Load(false);
    EXPECT_EQ(UserData::current().sessionCount, 8);
    UserData::Save();
    EXPECT_EQ(std::get<std::string>(store->SavedSnapshot().at("user_data")), R"({"sessionCount":8,"removedAds":false})");
}

TEST_F(UserDataTest, SaveBeforeAnyLoadLeavesTheStoreUntouched) {
    UserData::Save();
    EXPECT_FALSE(store->HasKey("user_data"));
    EXPECT_EQ(store->SaveAttemptCount(), 0);
}

TEST_F(UserDataTest, SessionsCountAcrossAppRestarts) {
    for (int expected = 1; expected <= 3; ++expected) {
        UserData::Load(false);
        EXPECT_EQ(UserData::current().sessionCount, expected);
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
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), 4u);
}

TEST_F(UserDataTest, MissingMembersKeepTheirInitialValuesAndOthersAreIgnored) {
    store->SetString("user_data", R"({"removedAds":true,"extra":1})");
    UserData::Load(false);
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_TRUE(UserData::current().removedAds);
    EXPECT_TRUE(logs->Records().empty());
}

TEST_F(UserDataTest, ACountBeyondThe32BitRangeStaysAtTheLimitWithAWarning) {
    struct Case {
        const char* text;
        int32_t afterLoad;
        size_t warnings;
    };
    const Case cases[] = {
        {R"({"sessionCount":2147483646})", 2147483647, 0},
        {R"({"sessionCount":2147483647})", 2147483647, 0},
        {R"({"sessionCount":5000000000})", 2147483647, 1},
        {R"({"sessionCount":18446744073709551615})", 2147483647, 1},
        {R"({"sessionCount":-5000000000})", -2147483647, 1},
    };
    for (const Case& c : cases) {
        logs->Clear();
        store->SetString("user_data", c.text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, c.afterLoad) << c.text;
        EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), c.warnings) << c.text;
    }
}

TEST_F(UserDataTest, BothMembersSurviveARestart) {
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
