/*
 * Ties a text label to one currency's balance: Initialise drops any earlier connection, connects
 * to the currency's notice and draws once, and each notice redraws until OnDestroy disconnects.
 */
#include "platform/template/currency/simple_currency_panel.h"

#include "platform/engine/scene_object.h"
#include "platform/template/currency/amount_formatter.h"
#include "platform/template/currency/currency_store.h"

namespace tmpl {

namespace {
using Handler = Currency::AmountChanged::Handler;
}

void SimpleCurrencyPanel::Initialise() {
    StopListening();
    currency_ = &CurrencyStore::GetCurrency(currencyType);
    amountChanged_ = currency_->OnAmountChanged().Connect(Handler::Bind<&SimpleCurrencyPanel::OnAmountChanged>(this));
    if (iconImage) iconImage->sprite = currency_->Icon();
    // The notice comes only on a change, so the present balance has to be drawn here.
    Redraw();
}

engine::RectTransform& SimpleCurrencyPanel::GetRectTransform() {
    if (auto* rect = GetSceneObject().GetComponent<engine::RectTransform>()) return *rect;
    return GetSceneObject().AddComponent<engine::RectTransform>();
}

void SimpleCurrencyPanel::OnDestroy() { StopListening(); }

// The text is rebuilt from the full balance, so a clamped difference cannot make it wrong.
void SimpleCurrencyPanel::OnAmountChanged(Currency& /*currency*/, int /*difference*/) { Redraw(); }

void SimpleCurrencyPanel::Redraw() {
    if (!currency_) return;
    shownText_ = AmountFormatter::Compact(currency_->Amount());
    if (amountText) amountText->text = shownText_;
}

void SimpleCurrencyPanel::StopListening() {
    amountChanged_.Disconnect();
    // Redraw does nothing from here until the next Initialise.
    currency_ = nullptr;
}

}  // namespace tmpl
