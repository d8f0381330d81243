/*
 * Checks the static store that keeps one balance per currency type. Add, Subtract and Set change a
 * balance, and a real change raises that currency's notice with the signed difference. Refused or
 * limited changes show up in the log, so the tests compare balances, notices and log records
 * together. Balances and listeners last for one run of the app.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/template/currency/currency_store.h"
#include "support/engine_fixture.h"

using tmpl::Currency;
using tmpl::CurrencyStore;
using tmpl::CurrencyType;

class CurrencyStoreTest : public EngineTest {
protected:
    // Every (amount, difference) the coins' notice carried.
    void WatchCoins() {
        // The handler reads the balance while the notice is being raised, so the recorded pairs
        // also show that the new amount is stored before listeners run.
        CurrencyStore::GetCurrency(CurrencyType::Coins)
            .OnAmountChanged()
            .Subscribe(Currency::AmountChanged::Handler::FromCallable(
                &notices, [this](Currency& c, int difference) { notices.emplace_back(c.Amount(), difference); }));
    }
    std::vector<std::pair<int, int>> notices;
};

TEST_F(CurrencyStoreTest, ChangesRaiseTheNoticeWithTheDifferenceAndNoChangeRaisesNothing) {
    WatchCoins();
    CurrencyStore::Add(CurrencyType::Coins, 120);
    CurrencyStore::Subtract(CurrencyType::Coins, 20);
    CurrencyStore::Set(CurrencyType::Coins, 250);
    CurrencyStore::Add(CurrencyType::Coins, 0);
    CurrencyStore::Set(CurrencyType::Coins, 250);
    CurrencyStore::Add(CurrencyType::Wood, 7);
    // Setting 250 over 100 carries 150. Adding 0, setting 250 again and adding wood leave no entry
    // here.
    EXPECT_EQ(notices, (std::vector<std::pair<int, int>>{{120, 120}, {100, -20}, {250, 150}}));
    EXPECT_EQ(CurrencyStore::Amount(CurrencyType::Wood), 7);
    EXPECT_TRUE(logs->Records().empty());
}

TEST_F(CurrencyStoreTest, BadChangesAreLoggedAndBalancesStayWithinTheirLimits) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* what;
        int start;
        void (*change)(int);
        int argument;
        int expected;
        std::optional<engine::LogLevel> logged;
        // When null, only the level of the record is checked, not its text.
        const char* line = nullptr;
    };
    const auto add = [](int n) { CurrencyStore::Add(CurrencyType::Coins, n); };
    const auto subtract = [](int n) { CurrencyStore::Subtract(CurrencyType::Coins, n); };
    const auto set = [](int n) { CurrencyStore::Set(CurrencyType::Coins, n); };
    // Warnings go with changes that still happen: 50 - 100 is stored as -50, and kMax - 5 + 10
    // would overflow, so it stops at kMax. Errors go with negative arguments, which leave the
    // balance at 50.
    const Case cases[] = {
        {"subtract all", 100, subtract, 100, 0, std::nullopt},
        {"subtract more than held", 50, subtract, 100, -50, engine::LogLevel::Warning,
         "Currency Coins: subtracting 100 from 50 leaves a negative balance"},
        {"add past the largest amount", kMax - 5, add, 10, kMax, engine::LogLevel::Warning},
        {"add a negative amount", 50, add, -10, 50, engine::LogLevel::Error,
         "Currency Coins: cannot add a negative amount (-10)"},
        {"subtract a negative amount", 50, subtract, -10, 50, engine::LogLevel::Error},
        {"set a negative amount", 50, set, -1, 50, engine::LogLevel::Error},
    };
    for (const Case& c : cases) {
        CurrencyStore::Set(CurrencyType::Coins, c.start);
        // Drops anything logged so far, so the single record expected below can only come from the
        // change under test.
        logs->Clear();
        c.change(c.argument);
        EXPECT_EQ(CurrencyStore::Amount(CurrencyType::Coins), c.expected) << c.what;
        const auto records = logs->Records();
        if (c.logged) {
            ASSERT_EQ(records.size(), 1u) << c.what;
            EXPECT_EQ(records[0].level, *c.logged) << c.what;
            if (c.line) {
                EXPECT_EQ(records[0].text, c.line);
            }
        } else {
            EXPECT_TRUE(records.empty()) << c.what;
        }
    }
}

TEST_F(CurrencyStoreTest, HavingAnAmountIncludesExactlyThatAmount) {
    CurrencyStore::Set(CurrencyType::Stone, 100);
    EXPECT_TRUE(CurrencyStore::HasAmount(CurrencyType::Stone, 100));
    EXPECT_FALSE(CurrencyStore::HasAmount(CurrencyType::Stone, 101));
    // Iron was never given a balance, so it stands at 0, and 0 is enough for 0.
    EXPECT_TRUE(CurrencyStore::HasAmount(CurrencyType::Iron, 0));
}

TEST_F(CurrencyStoreTest, ATypeOutsideTheEnumerationIsInert) {
    const auto unknown = static_cast<CurrencyType>(42);
    CurrencyStore::Add(unknown, 5);
    EXPECT_EQ(CurrencyStore::Amount(unknown), 0);
    // Even an unknown type yields one lasting object, so a reference to it does not depend on
    // which call returned it.
    EXPECT_EQ(&CurrencyStore::GetCurrency(unknown), &CurrencyStore::GetCurrency(unknown));
    // Only the add is reported; the reads of the same unknown type do not repeat this line.
    EXPECT_EQ(logs->Count("Currency type 42 does not exist; add ignored"), 1u);
    // The ignored 5 must not have landed in any real currency.
    for (CurrencyType type : tmpl::kAllCurrencyTypes) EXPECT_EQ(CurrencyStore::Amount(type), 0);
}

TEST_F(CurrencyStoreTest, EachRunStartsWithEmptyBalancesAndNoListeners) {
    WatchCoins();
    CurrencyStore::Add(CurrencyType::Coins, 10);
    RestartApp();
    EXPECT_EQ(CurrencyStore::Amount(CurrencyType::Coins), 0);
    // The restart drops the subscription too, so a listener has to subscribe again in the new run.
    EXPECT_EQ(CurrencyStore::GetCurrency(CurrencyType::Coins).OnAmountChanged().Count(), 0u);
}

TEST(CurrencyTypeNames, NamesReadBackToTheirTypes) {
    for (CurrencyType type : tmpl::kAllCurrencyTypes) {
        EXPECT_EQ(tmpl::CurrencyTypeFromName(tmpl::CurrencyTypeName(type)), type);
    }
    EXPECT_EQ(tmpl::CurrencyTypeName(CurrencyType::Coins), "Coins");
    EXPECT_EQ(tmpl::CurrencyTypeName(static_cast<CurrencyType>(-1)), "Unknown");
    // Names are matched with their exact case, and "Unknown" is only the fallback text for values
    // outside the enumeration, so it reads back to no type.
    EXPECT_FALSE(tmpl::CurrencyTypeFromName("coins"));
    EXPECT_FALSE(tmpl::CurrencyTypeFromName("Unknown"));
}
