#pragma once
// The player's currencies, one per currency type, reachable from anywhere. Class-level: the
// balances live for one run of the app and start at 0 (saving them is the template's save
// system's business, which this game does not use).

#include <memory>
#include <vector>

#include "platform/template/currency/currency.h"

namespace tmpl {

class CurrencyStore {
public:
    // The currency of a type; the same object for the whole run, so subscriptions to its
    // notice hold. A type outside the enumeration gets an inert currency that refuses changes.
    static Currency& GetCurrency(CurrencyType type);

    static int Amount(CurrencyType type) { return GetCurrency(type).Amount(); }
    static bool HasAmount(CurrencyType type, int amount) { return GetCurrency(type).Has(amount); }
    static void Add(CurrencyType type, int amount) { GetCurrency(type).Add(amount); }
    static void Subtract(CurrencyType type, int amount) { GetCurrency(type).Subtract(amount); }
    static void Set(CurrencyType type, int amount) { GetCurrency(type).Set(amount); }

    // Public for ClassState; use the static operations.
    CurrencyStore();

private:
    static CurrencyStore& Class();

    std::vector<std::unique_ptr<Currency>> currencies_;  // by type number
    std::vector<std::unique_ptr<Currency>> inert_;       // one per unknown type asked for
};

}  // namespace tmpl
