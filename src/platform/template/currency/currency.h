#pragma once
// One currency the player holds: its balance, its icon, what one unit sells for in the
// inventory, and a notice on every change of the balance.

#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/engine/ui/texture.h"
#include "platform/template/currency/currency_type.h"

namespace tmpl {

class Currency {
public:
    // Raised after the balance changed, with the currency and the change (new - old, never 0).
    using AmountChanged = engine::Event<Currency&, int>;

    // A currency of a type outside the enumeration is inert: it holds 0 and refuses changes.
    explicit Currency(CurrencyType type);
    Currency(const Currency&) = delete;
    Currency& operator=(const Currency&) = delete;

    CurrencyType Type() const { return type_; }
    std::string_view Name() const { return CurrencyTypeName(type_); }
    int Amount() const { return amount_; }
    bool Has(int amount) const { return amount_ >= amount; }

    // Negative arguments are logged and change nothing. An addition stops at the largest
    // int. A subtraction larger than the balance is charged in full, leaving the balance
    // below 0 with a warning: a price captured earlier is due whatever happened meanwhile.
    void Add(int amount);
    void Subtract(int amount);
    void Set(int amount);

    AmountChanged& OnAmountChanged() { return amountChanged_; }

    // The icon, by default a sprite named after the type, as the rich-text sprite tags expect.
    const engine::SpriteRef& Icon() const { return icon_; }
    void SetIcon(engine::SpriteRef icon) { icon_ = std::move(icon); }

    // Coins paid for one unit when the inventory sells it (0 for coins themselves).
    int SellPrice() const { return sellPrice_; }
    void SetSellPrice(int price);

private:
    bool RefuseIfInert(std::string_view operation) const;
    void Change(int newAmount);

    CurrencyType type_;
    int amount_ = 0;
    int sellPrice_ = 0;
    engine::SpriteRef icon_;
    AmountChanged amountChanged_;
};

}  // namespace tmpl
