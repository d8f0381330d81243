/*
 * Picks the largest thousand-step unit that fits, then cuts to one decimal with integer division.
 */
#include "platform/template/currency/amount_formatter.h"

#include <array>

namespace tmpl {

std::string AmountFormatter::Compact(int64_t amount) {
    // Work on the magnitude as unsigned, so the most negative value has one too.
    const bool negative = amount < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
    const std::string sign = negative ? "-" : "";
    if (magnitude < 1000) return sign + std::to_string(magnitude);

    static constexpr std::array<const char*, 5> kSuffixes{"K", "M", "B", "T", "Q"};
    uint64_t unit = 1000;
    size_t index = 0;
    // The last suffix ends the search, so the largest amounts keep four digits before the point,
    // as in 9223.3Q.
    while (index + 1 < kSuffixes.size() && magnitude / unit >= 1000) {
        unit *= 1000;
        ++index;
    }
    const uint64_t whole = magnitude / unit;
    // For 12345 the remainder 345 over 100 gives 3, hence 12.3K; 1050 leaves 50, which gives 0 and
    // shows 1K.
    const uint64_t tenth = (magnitude % unit) / (unit / 10);
    std::string text = sign + std::to_string(whole);
    if (tenth != 0) text += "." + std::to_string(tenth);
    return text + kSuffixes[index];
}

}  // namespace tmpl
