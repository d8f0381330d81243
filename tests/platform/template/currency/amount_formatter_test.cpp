/*
 * Checks the compact text of amounts from zero up to the limits of the integer types, with both
 * signs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/template/currency/amount_formatter.h"

TEST(AmountFormatter, WritesAmountsCompactlyWithoutEverRoundingUp) {
    struct Case {
        int64_t amount;
        const char* text;
    };
    // Digits past the first decimal are cut: 1999 gives 1.9K, and 1050 gives 1.0, written 1K. The
    // smallest int64_t has no positive counterpart, so simply negating it would overflow.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1050, "1K"},
        {1500, "1.5K"},
        {1999, "1.9K"},
        {999999, "999.9K"},
        {1000000, "1M"},
        {12345678, "12.3M"},
        {std::numeric_limits<int>::max(), "2.1B"},
        {1000000000000LL, "1T"},
        {-1500, "-1.5K"},
        {-999, "-999"},
        {std::numeric_limits<int64_t>::min(), "-9223.3Q"},
    };
    for (const Case& c : cases) EXPECT_EQ(tmpl::AmountFormatter::Compact(c.amount), c.text) << c.amount;
}
