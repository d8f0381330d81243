/*
 * Maps currency types to names and back, with kAllCurrencyTypes behind both the range check and
 * the reverse lookup.
 */
#include "platform/template/currency/currency_type.h"

namespace tmpl {

bool IsKnownCurrencyType(CurrencyType type) {
    const int n = static_cast<int>(type);
    // A range check is enough because the numbers run from 0 without gaps.
    return n >= 0 && n < static_cast<int>(kAllCurrencyTypes.size());
}

std::string_view CurrencyTypeName(CurrencyType type) {
    switch (type) {
        case CurrencyType::Coins: return "Coins";
        case CurrencyType::Wood: return "Wood";
        case CurrencyType::Stone: return "Stone";
        case CurrencyType::Fish: return "Fish";
        case CurrencyType::Iron: return "Iron";
    }
    return "Unknown";
}

std::optional<CurrencyType> CurrencyTypeFromName(std::string_view name) {
    // Only known types are tried, so "Unknown" gives nullopt.
    for (CurrencyType type : kAllCurrencyTypes) {
        if (CurrencyTypeName(type) == name) return type;
    }
    return std::nullopt;
}

}  // namespace tmpl
