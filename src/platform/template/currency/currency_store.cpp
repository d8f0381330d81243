/*
 * Creates the known currencies up front and unknown ones on first request. Each sits behind its
 * own pointer, so references stay valid when a vector grows.
 */
#include "platform/template/currency/currency_store.h"

#include "platform/engine/class_state.h"

namespace tmpl {

CurrencyStore::CurrencyStore() {
    for (CurrencyType type : kAllCurrencyTypes) currencies_.push_back(std::make_unique<Currency>(type));
}

CurrencyStore& CurrencyStore::Class() { return engine::ClassState<CurrencyStore>::Get(); }

Currency& CurrencyStore::GetCurrency(CurrencyType type) {
    CurrencyStore& store = Class();
    // The type number serves as index because kAllCurrencyTypes lists the types in number order
    // from 0.
    if (IsKnownCurrencyType(type)) return *store.currencies_[static_cast<size_t>(type)];
    for (const auto& currency : store.inert_) {
        if (currency->Type() == type) return *currency;
    }
    return *store.inert_.emplace_back(std::make_unique<Currency>(type));
}

}  // namespace tmpl
