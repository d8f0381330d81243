/*
 * Checks how the user record is loaded from the key-value store, counted up by one session and
 * saved again. Load reads the "user_data" text, repairs or replaces what it cannot use, adds this
 * session and makes the result available through current(); only Save writes it back. The loaded
 * state is shared at class level, so tests either restart the app through the fixture or force a
 * reload to have the store read again.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "startup/user_data.h"
#include "support/engine_fixture.h"

class UserDataTest : public EngineTest {};

// The return value tells whether a load took place, so the second unforced call gives false and
// leaves the count at 1.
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
    // The snapshot holds what was saved and stores values as a variant, hence the std::get. The
    // text is compared literally, so the order of the members matters.
    EXPECT_EQ(std::get<std::string>(store->SavedSnapshot().at("user_data")), R"({"sessionCount":8,"removedAds":false})");
}

TEST_F(UserDataTest, SaveBeforeAnyLoadLeavesTheStoreUntouched) {
    UserData::Save();
    EXPECT_FALSE(store->HasKey("user_data"));
    // Also rules out a save that was tried and had nothing to write or failed.
    EXPECT_EQ(store->SaveAttemptCount(), 0);
}

// The stored count goes 0, 1, 2, and each run shows one more. Save must come before RestartApp,
// which carries over only saved data. Load(false) is enough here because the restart clears the
// loaded state.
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
        // Forced, because from the second row on a record is already loaded and an unforced call
        // would not read the new text.
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, 1) << text;
    }
    // The log is not cleared between rows, so the four texts add up to four warnings.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), 4u);
}

TEST_F(UserDataTest, MissingMembersKeepTheirInitialValuesAndOthersAreIgnored) {
    store->SetString("user_data", R"({"removedAds":true,"extra":1})");
    UserData::Load(false);
    EXPECT_EQ(UserData::current().sessionCount, 1);
    EXPECT_TRUE(UserData::current().removedAds);
    // An unknown or a missing member is normal, so nothing may be logged at any level.
    EXPECT_TRUE(logs->Records().empty());
}

// Any JSON number is a count, clamped to [0, int32 max] before this session is added.
TEST_F(UserDataTest, AnyStoredNumberIsReadAndClampedBeforeTheSessionIsCounted) {
    struct Case {
        const char* text;
        int32_t afterLoad;
        size_t warnings;
    };
    // A stored 2147483646 becomes 2147483647, and a stored 2147483647 stays there because adding
    // the session must not overflow. Neither is out of range, so neither warns. Fractions are cut
    // toward zero: 3.9 reads as 3 and loads as 4, and -0.5 reads as 0 without a warning, whereas
    // -1 is clamped to 0 with one.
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
        // Cleared per row, so that the warning count below belongs to this text alone.
        logs->Clear();
        store->SetString("user_data", c.text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, c.afterLoad) << c.text;
        EXPECT_EQ(logs->Texts(engine::LogLevel::Warning).size(), c.warnings) << c.text;
    }
}

TEST_F(UserDataTest, BothMembersSurviveARestart) {
    // The first pass saves true, so the second also shows that false replaces a stored true. The
    // count of the last load is not saved: pass one saves 1 and then loads 2, and pass two reads
    // the saved 1 and counts 2 again.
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

// A count that cannot be read is a missing count: the rest of the record still loads, and the
// next save writes it back whole.
TEST_F(UserDataTest, ACountOfTheWrongTypeReadsAsMissingAndEveryValidMemberIsKept) {
    struct Case {
        std::string text;
        bool removedAds;
    };
    // Both member orders are covered, so a bad count must not stop the reading of what comes
    // before or after it. The padded row makes the text far longer than the part a warning may
    // quote.
    const Case cases[] = {
        {R"({"sessionCount":"7","removedAds":true})", true},
        {R"({"sessionCount":true,"removedAds":true})", true},
        {R"({"sessionCount":null,"removedAds":true})", true},
        {R"({"sessionCount":[7],"removedAds":true})", true},
        {R"({"sessionCount":{"n":7},"removedAds":false})", false},
        {R"({"removedAds":true,"sessionCount":"7"})", true},
        {R"({"sessionCount":"7","removedAds":true,"padding":")" + std::string(5000, 'x') + R"("})", true},
    };
    for (const Case& c : cases) {
        // Shortened for failure messages, since one of the texts runs past 5000 characters.
        const std::string name = c.text.substr(0, 60);
        logs->Clear();
        store->SetString("user_data", c.text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, 1) << name;
        EXPECT_EQ(UserData::current().removedAds, c.removedAds) << name;
        const auto warnings = logs->Texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << name;
        const std::string prefix = "Stored user data has a session count that is not a number; it reads as 0: ";
        // Asserted, because the length arithmetic and substr below need the prefix to be there.
        ASSERT_EQ(warnings[0].rfind(prefix, 0), 0u) << warnings[0];
        EXPECT_LE(warnings[0].size() - prefix.size(), 200u + 3u) << "quoted at most 200 characters";
        // For a text shorter than 50 characters both sides are taken whole, so this also shows
        // that nothing was added after it.
        EXPECT_EQ(warnings[0].substr(prefix.size(), 50), c.text.substr(0, 50));

        // Saving writes only the two known members, so the padding disappears and the count is a
        // number again.
        UserData::Save();
        EXPECT_EQ(std::get<std::string>(store->SavedSnapshot().at("user_data")),
                  std::string(R"({"sessionCount":1,"removedAds":)") + (c.removedAds ? "true}" : "false}"))
            << name;
    }
}

// Whatever the stored text holds, the load ends with a sane record: the values it can read, a
// fresh record otherwise, and a warning whenever something was not taken as written.
TEST_F(UserDataTest, AnyStoredTextLoadsASaneRecord) {
    struct Case {
        const char* name;
        std::string text;
        int32_t sessionCount;  // after the load, which counts this session
        bool removedAds;
        size_t warnings;
    };
    // Damage to the JSON itself costs the whole record, while a member of the wrong type costs
    // only that member, with one warning each, so two nulls give two. A number that fits no
    // double, such as 1e400, counts as damage, unlike 1e300, which is clamped. The nested rows
    // would exhaust the stack of a reader that recursed once per level. The explicit length of 19
    // keeps the zero byte that follows the 18 characters of the record.
    const Case cases[] = {
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), 1, false, 1},
        {"deep nesting inside the record", R"({"sessionCount":4,"x":)" + std::string(50000, '[') + std::string(50000, ']') + "}", 5, false, 0},
        {"unclosed nesting", std::string(100000, '{'), 1, false, 1},
        {"a huge number", R"({"sessionCount":1e400})", 1, false, 1},
        {"a long run of digits", R"({"sessionCount":)" + std::string(5000, '9') + "}", 1, false, 1},
        {"a fraction", R"({"sessionCount":3.5})", 4, false, 0},
        {"a count as text", R"({"sessionCount":"7"})", 1, false, 1},
        {"a flag as a number", R"({"sessionCount":7,"removedAds":1})", 8, false, 1},
        {"null members", R"({"sessionCount":null,"removedAds":null})", 1, false, 2},
        {"a count as text beside a valid flag", R"({"sessionCount":"7","removedAds":true})", 1, true, 1},
        {"invalid UTF-8 in the text", "{\"sessionCount\":2,\"name\":\"\xff\xfe\"}", 1, false, 1},
        {"invalid UTF-8 outside a string", "\xc3\x28", 1, false, 1},
        {"duplicate keys: the last one counts", R"({"sessionCount":2,"sessionCount":9})", 10, false, 0},
        {"a byte order mark", "\xEF\xBB\xBF{\"sessionCount\":3,\"removedAds\":true}", 4, true, 0},
        {"trailing garbage", R"({"sessionCount":3,"removedAds":false}xyz)", 1, false, 1},
        {"two records", R"({"sessionCount":3}{"sessionCount":4})", 1, false, 1},
        {"a zero byte after the record", std::string("{\"sessionCount\":3}\0", 19), 4, false, 0},
        {"only white space", " \n\t", 1, false, 1},
    };
    for (const Case& c : cases) {
        logs->Clear();
        store->SetString("user_data", c.text);
        UserData::Load(true);
        EXPECT_EQ(UserData::current().sessionCount, c.sessionCount) << c.name;
        EXPECT_EQ(UserData::current().removedAds, c.removedAds) << c.name;
        const auto warnings = logs->Texts(engine::LogLevel::Warning);
        EXPECT_EQ(warnings.size(), c.warnings) << c.name;
        // Some stored texts are 200000 characters long, so a warning must quote only a limited
        // part of them.
        for (const std::string& warning : warnings) EXPECT_LE(warning.size(), 400u) << c.name;
    }
}
