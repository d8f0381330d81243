#pragma once
// One row of the upgrades page: an upgrade's title, icon, level, current description and
// next price, bought either with currency once an interstitial has run or for free with a
// rewarded video of the template's ad module. Under gamepad input the selected row shows an
// outline and button A pays.

#include <memory>

#include "platform/engine/component.h"
#include "platform/engine/connection.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_label.h"
#include "platform/engine/ui/texture.h"
#include "platform/template/currency/currency.h"
#include "platform/template/input/input_mode.h"
#include "ui/upgrades/i_upgrade.h"

class UpgradeUIPanel : public engine::Component {
public:
    static constexpr const char* LEVEL = "LVL {0}";
    static constexpr const char* PRICE = "{0} <sprite name={1}>";
    static constexpr const char* PLACEMENT = "upgrade_item";

    // Editor-set.
    engine::Ref<engine::RectTransform> rect;  // its height is the row's
    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<engine::Image> buttonImage;  // its object is the pay button shown and hidden
    engine::Ref<engine::Button> upgradeButton;
    engine::SpriteRef buttonActiveSprite;
    engine::SpriteRef buttonDisableSprite;
    engine::Ref<engine::SceneObject> adsButtonObject;
    engine::Ref<engine::SceneObject> maxObject;
    engine::Ref<engine::TextLabel> priceText;
    engine::Ref<engine::TextLabel> levelText;
    engine::Ref<engine::TextLabel> nameText;
    engine::Ref<engine::TextLabel> descriptionText;
    engine::Ref<engine::Image> outline;

    // Shows the upgrade and follows the balance of its price's currency; initialising again
    // (with this upgrade or another) keeps one subscription. An empty upgrade is logged and
    // changes nothing.
    void Initialise(std::shared_ptr<IUpgrade> upgrade);
    void Redraw();

    void OnSelect();
    void OnDeselect();
    // When the page hides: stops following the balance and deselects.
    void Disable();

    // The pay button (wired at creation). Ignored when maxed out, when the balance is short,
    // and while an earlier purchase waits for its interstitial. The price is taken now and
    // charged when the interstitial has closed.
    void OnPurchaseButtonClicked();
    // The watch-a-video button (bound in the scene). The reward advances the upgrade; the
    // list builder redraws the row when the upgrade reports it.
    void OnPurchaseAdButtonClicked();

    float Height() const { return rect ? rect->sizeDelta.y : 0.0f; }
    bool IsSelected() const { return isSelected; }
    const engine::Ref<engine::RectTransform>& Rect() const { return ownRect; }
    const engine::Ref<engine::Image>& BackgroundImage() const { return backgroundImage; }
    const engine::Ref<engine::CanvasGroup>& CanvasGroup() const { return canvasGroup; }
    const std::shared_ptr<IUpgrade>& Upgrade() const { return upgrade; }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    void OnCurrencyAmountChanged(tmpl::Currency& currency, int difference);
    void OnControlChanged(tmpl::InputMode type);
    // The price the row shows: the next stage's, or the current one's at the last stage.
    tmpl::Resource ShownPrice() const;
    void ListenTo(tmpl::Currency* next);
    void StopListeningToInput();

    bool isSelected = false;
    engine::Ref<engine::RectTransform> ownRect;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::CanvasGroup> priceCanvasGroup;
    std::shared_ptr<IUpgrade> upgrade;
    tmpl::Currency* currency = nullptr;
    // Held by the row, so they end with it whether or not it was ever created.
    engine::Connection currencyChanged;
    engine::Connection inputModeChanged;
    bool purchasePending = false;
};
