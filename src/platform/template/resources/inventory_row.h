#pragma once
// One row of the inventory page: a resource the player holds, a count slider choosing how
// many units to sell, what that many sells for, and the row's sell button.
//
// The row follows its resource's balance: the shown amount updates, and the chosen count
// shrinks with it so it never exceeds what is held. Hiding and showing the row is its
// object's active flag.

#include <string>

#include "platform/engine/connection.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/currency/currency.h"

namespace tmpl {

class InventoryRow : public engine::Component {
public:
    // Editor-set; a row without a sell button makes one on a child object at creation.
    engine::Ref<engine::Button> sellButton;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::TextLabel> amountText;
    engine::Ref<engine::TextLabel> moneyText;

    // Shows `type` in this row with the slider at 0, and shows the row.
    void SetResource(CurrencyType type);
    CurrencyType ResourceType() const { return type_; }
    bool HasResource() const { return currency_ != nullptr; }

    // The resource's balance now (0 without a resource).
    int Amount() const;
    // The slider: clamped to [0, Amount()].
    int SelectedCount() const { return selectedCount_; }
    void SetSelectedCount(int count);
    void ResetSelectedCount() { SetSelectedCount(0); }

    // Coins for the selected count, and for the whole balance.
    int MoneyValue() const;
    int TotalValue() const;

    void Show();
    void Hide();
    bool IsShown() const;

    engine::Button& SellButton();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnAmountChanged(Currency& currency, int difference);
    void Redraw();
    void StopListening();

    Currency* currency_ = nullptr;
    CurrencyType type_ = CurrencyType::Coins;
    int selectedCount_ = 0;
    engine::Connection amountChanged_;  // to the shown currency; ends with this row
};

}  // namespace tmpl
