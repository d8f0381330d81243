/*
 * Binds a row to one currency at a time and keeps its texts in step with the balance. SetResource
 * swaps the subscription and resets the choice; afterwards a moved slider and a changed balance
 * both end in Redraw. Hiding only clears the object's active flag, so the row keeps its currency
 * and its connection until it is rebound or destroyed.
 */
#include "platform/template/resources/inventory_row.h"

#include <algorithm>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/template/currency/amount_formatter.h"
#include "platform/template/currency/currency_store.h"

namespace tmpl {

namespace {
using Handler = Currency::AmountChanged::Handler;

// Multiplies in 64 bits because two ints can overflow one: 3,000,000 units at 1,000 each make
// 3,000,000,000, returned as 2,147,483,647.
int Price(int64_t units, int unitPrice) {
    const int64_t value = units * unitPrice;
    return static_cast<int>(std::min<int64_t>(value, std::numeric_limits<int>::max()));
}
}  // namespace

// Called for its side effect: a missing button is made now.
void InventoryRow::OnCreate() { SellButton(); }

void InventoryRow::OnDestroy() { StopListening(); }

engine::Button& InventoryRow::SellButton() {
    if (!sellButton) {
        engine::SceneObject& object = GetSceneObject().GetEngine().CreateObject("SellButton", &GetSceneObject());
        sellButton = engine::Ref<engine::Button>(object.AddComponent<engine::Button>());
    }
    return *sellButton;
}

void InventoryRow::SetResource(CurrencyType type) {
    // The old connection goes first, so a reused row never follows two currencies.
    StopListening();
    type_ = type;
    currency_ = &CurrencyStore::GetCurrency(type);
    amountChanged_ = currency_->OnAmountChanged().Connect(Handler::Bind<&InventoryRow::OnAmountChanged>(this));
    selectedCount_ = 0;
    if (iconImage) iconImage->sprite = currency_->Icon();
    Redraw();
    Show();
}

int InventoryRow::Amount() const { return currency_ ? currency_->Amount() : 0; }

void InventoryRow::SetSelectedCount(int count) {
    selectedCount_ = std::clamp(count, 0, Amount());
    Redraw();
}

int InventoryRow::MoneyValue() const { return currency_ ? Price(selectedCount_, currency_->SellPrice()) : 0; }

int InventoryRow::TotalValue() const { return currency_ ? Price(currency_->Amount(), currency_->SellPrice()) : 0; }

void InventoryRow::Show() { GetSceneObject().SetActive(true); }

void InventoryRow::Hide() { GetSceneObject().SetActive(false); }

bool InventoryRow::IsShown() const { return GetSceneObject().ActiveSelf(); }

void InventoryRow::OnAmountChanged(Currency& /*currency*/, int /*difference*/) {
    // With 7 chosen, a balance falling to 4 leaves 4 chosen; a rising balance leaves the choice
    // alone.
    selectedCount_ = std::min(selectedCount_, Amount());
    Redraw();
}

void InventoryRow::Redraw() {
    if (amountText) amountText->text = AmountFormatter::Compact(Amount());
    if (moneyText) moneyText->text = AmountFormatter::Compact(MoneyValue());
}

void InventoryRow::StopListening() {
    amountChanged_.Disconnect();
    currency_ = nullptr;
}

}  // namespace tmpl
