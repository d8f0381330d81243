#pragma once
// The kinds of currency the player holds: coins, and the resources gathered in the world,
// which the inventory sells for coins. The names are the ones the interface refers to (sprite
// names in rich text, currency cloud keys).

#include <array>
#include <optional>
#include <string_view>

namespace tmpl {

// The numbers are stored in scenes and data assets; never reorder.
enum class CurrencyType : int {
    Coins = 0,
    Wood = 1,
    Stone = 2,
    Fish = 3,
    Iron = 4,
};

inline constexpr std::array<CurrencyType, 5> kAllCurrencyTypes{
    CurrencyType::Coins, CurrencyType::Wood, CurrencyType::Stone, CurrencyType::Fish, CurrencyType::Iron};

bool IsKnownCurrencyType(CurrencyType type);
// "Coins", "Wood", ...; "Unknown" for a number outside the enumeration.
std::string_view CurrencyTypeName(CurrencyType type);
// The type of a name, compared exactly ("Coins", not "coins").
std::optional<CurrencyType> CurrencyTypeFromName(std::string_view name);

}  // namespace tmpl
