#include "platform/template/currency/currency.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/engine/log.h"

namespace tmpl {

namespace {
// Until the game's data sets them: what one unit of each resource sells for.
int DefaultSellPrice(CurrencyType type) {
    switch (type) {
        case CurrencyType::Coins: return 0;
        case CurrencyType::Wood: return 1;
        case CurrencyType::Stone: return 2;
        case CurrencyType::Fish: return 3;
        case CurrencyType::Iron: return 4;
    }
    return 0;
}

std::string Describe(const Currency& currency) { return "Currency " + std::string(currency.Name()); }
}  // namespace

Currency::Currency(CurrencyType type)
    : type_(type),
      sellPrice_(DefaultSellPrice(type)),
      icon_(std::make_shared<engine::Sprite>(engine::Sprite{std::string(CurrencyTypeName(type))})) {}

bool Currency::RefuseIfInert(std::string_view operation) const {
    if (IsKnownCurrencyType(type_)) return false;
    engine::Log::Error("Currency type " + std::to_string(static_cast<int>(type_)) + " does not exist; " +
                       std::string(operation) + " ignored");
    return true;
}

void Currency::Add(int amount) {
    if (RefuseIfInert("add")) return;
    if (amount < 0) {
        engine::Log::Error(Describe(*this) + ": cannot add a negative amount (" + std::to_string(amount) + ")");
        return;
    }
    const int room = std::numeric_limits<int>::max() - amount_;
    if (amount > room) {
        engine::Log::Warning(Describe(*this) + ": adding " + std::to_string(amount) + " to " + std::to_string(amount_) +
                             " overflows; the balance stops at the largest amount");
        Change(std::numeric_limits<int>::max());
        return;
    }
    Change(amount_ + amount);
}

void Currency::Subtract(int amount) {
    if (RefuseIfInert("subtract")) return;
    if (amount < 0) {
        engine::Log::Error(Describe(*this) + ": cannot subtract a negative amount (" + std::to_string(amount) + ")");
        return;
    }
    // A price captured earlier is charged in full even when the balance dropped meanwhile
    // (the upgrade panel relies on it), so the balance may go below zero; say so.
    if (amount > amount_) {
        engine::Log::Warning(Describe(*this) + ": subtracting " + std::to_string(amount) + " from " +
                             std::to_string(amount_) + " leaves a negative balance");
    }
    const long long result = static_cast<long long>(amount_) - amount;
    Change(result < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min() : static_cast<int>(result));
}

void Currency::Set(int amount) {
    if (RefuseIfInert("set")) return;
    if (amount < 0) {
        engine::Log::Error(Describe(*this) + ": cannot set a negative amount (" + std::to_string(amount) + ")");
        return;
    }
    Change(amount);
}

void Currency::SetSellPrice(int price) {
    if (price < 0) {
        engine::Log::Error(Describe(*this) + ": a sell price cannot be negative (" + std::to_string(price) + ")");
        return;
    }
    sellPrice_ = price;
}

void Currency::Change(int newAmount) {
    // A balance may be below zero (a captured price charged in full), so the difference of
    // two ints may not fit one: the notice carries it clamped.
    const long long difference = static_cast<long long>(newAmount) - amount_;
    if (difference == 0) return;
    amount_ = newAmount;
    amountChanged_.Raise(*this, static_cast<int>(std::clamp<long long>(difference, std::numeric_limits<int>::min(),
                                                                        std::numeric_limits<int>::max())));
}

}  // namespace tmpl
