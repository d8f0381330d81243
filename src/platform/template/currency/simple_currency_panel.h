#pragma once
// A small panel that shows the balance of one currency (the coins panel of a page): its icon
// and its amount in the compact form, kept up to date while initialised.

#include "platform/engine/connection.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/currency/currency.h"

namespace tmpl {

class SimpleCurrencyPanel : public engine::Component {
public:
    // Editor-set.
    CurrencyType currencyType = CurrencyType::Coins;
    engine::Ref<engine::TextLabel> amountText;  // without one the panel keeps only its state
    engine::Ref<engine::Image> iconImage;

    // Shows the currency and follows its changes; initialising again keeps one subscription
    // (and switches to `currencyType` if it changed).
    void Initialise();
    // The panel's own rectangle, where currency clouds fly to; added when the object has none.
    engine::RectTransform& GetRectTransform();

    // The text the panel shows now.
    const std::string& ShownText() const { return shownText_; }

protected:
    void OnDestroy() override;

private:
    void OnAmountChanged(Currency& currency, int difference);
    void Redraw();
    void StopListening();

    Currency* currency_ = nullptr;
    std::string shownText_;
    engine::Connection amountChanged_;  // to the shown currency; ends with this panel
};

}  // namespace tmpl
