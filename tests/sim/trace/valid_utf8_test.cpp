#include <gtest/gtest.h>

#include <string>

#include "sim/trace/valid_utf8.h"

namespace {

constexpr const char* kBad = "\xEF\xBF\xBD";

TEST(ValidUtf8, WellFormedTextStaysAndEachBadSequenceIsOneReplacement) {
    const std::string bad = kBad;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xFF", bad},
        {"a\xFE\xFF" "b", "a" + bad + bad + "b"},
        {"\x80\xBF", bad + bad},                           // continuation bytes alone
        {"\xC3", bad},                                     // cut short at the end
        {"\xC3(", bad + "("},                              // cut short by another character
        {"\xE2\x82(", bad + "("},                          // a three-byte sequence cut short: one replacement
        {"\xF0\x9F\x8E", bad},                             // a four-byte one
        {"\xC0\xAF", bad + bad},                           // overlong
        {"\xE0\x80\xAF", bad + bad + bad},                 // overlong
        {"\xED\xA0\x80", bad + bad + bad},                 // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},       // above U+10FFFF
        {"\xF5\x80", bad + bad},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(sim::ValidUtf8(text), expected) << text;
}

}  // namespace
