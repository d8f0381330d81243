#pragma once
// The compact form of an amount, for prices and balances: 950, 1.5K, 12.3M, 2.1B.

#include <cstdint>
#include <string>

namespace tmpl {

struct AmountFormatter {
    // Below 1000 the plain number. From there on thousands (K), millions (M), billions (B),
    // trillions (T) and quadrillions (Q) with one decimal, cut rather than rounded so that a
    // shown price is never more than the real one, and without a trailing ".0":
    // 1000 -> "1K", 1999 -> "1.9K", 2500000 -> "2.5M".
    static std::string Compact(int64_t amount);
};

}  // namespace tmpl
