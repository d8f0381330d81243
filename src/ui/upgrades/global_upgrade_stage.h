#pragma once
// One stage of a global upgrade as its data asset holds it: what the stage costs and the
// picture that previews it. Each upgrade kind derives its stage with the values it changes.

#include <utility>

#include "platform/engine/ui/texture.h"
#include "platform/template/currency/currency_type.h"

class GlobalUpgradeStage {
public:
    virtual ~GlobalUpgradeStage() = 0;

    int Price() const { return price; }
    tmpl::CurrencyType CurrencyType() const { return currencyType; }
    const engine::SpriteRef& PreviewSprite() const { return previewSprite; }

protected:
    GlobalUpgradeStage() = default;
    GlobalUpgradeStage(int price, tmpl::CurrencyType currencyType, engine::SpriteRef previewSprite)
        : price(price), currencyType(currencyType), previewSprite(std::move(previewSprite)) {}
    GlobalUpgradeStage(const GlobalUpgradeStage&) = default;
    GlobalUpgradeStage& operator=(const GlobalUpgradeStage&) = default;

    int price = 0;
    tmpl::CurrencyType currencyType = tmpl::CurrencyType::Coins;
    engine::SpriteRef previewSprite;
};

inline GlobalUpgradeStage::~GlobalUpgradeStage() = default;
