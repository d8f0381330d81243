/*
 * Checks a panel that shows one currency's balance as compact text beside its icon. Initialise
 * reads the balance and subscribes to the currency's notice, after which changes in the store
 * reach the text by themselves. Listener counts in the store reveal doubled or leftover
 * subscriptions.
 */
#include <gtest/gtest.h>

#include "platform/template/currency/currency_store.h"
#include "platform/template/currency/simple_currency_panel.h"
#include "support/engine_fixture.h"

using tmpl::CurrencyStore;
using tmpl::CurrencyType;

class SimpleCurrencyPanelTest : public EngineTest {
protected:
    // Wires the references by hand and leaves Initialise to the tests, so each can choose the
    // balance or currency beforehand.
    SimpleCurrencyPanelTest() {
        auto& object = E().CreateObject("Coins Panel");
        panel = &object.AddComponent<tmpl::SimpleCurrencyPanel>();
        text = &E().CreateObject("Amount", &object).AddComponent<engine::TextLabel>();
        icon = &E().CreateObject("Icon", &object).AddComponent<engine::Image>();
        panel->amountText = engine::Ref<engine::TextLabel>(text);
        panel->iconImage = engine::Ref<engine::Image>(icon);
    }

    size_t CoinListeners() { return CurrencyStore::GetCurrency(CurrencyType::Coins).OnAmountChanged().Count(); }

    tmpl::SimpleCurrencyPanel* panel = nullptr;
    engine::TextLabel* text = nullptr;
    engine::Image* icon = nullptr;
};

TEST_F(SimpleCurrencyPanelTest, ShowsTheBalanceCompactlyAndFollowsIt) {
    // Set before the panel listens, so "1.5K" must come from Initialise reading the balance; the
    // later "500" comes through the notice.
    CurrencyStore::Set(CurrencyType::Coins, 1500);
    panel->Initialise();
    EXPECT_EQ(text->text, "1.5K");
    ASSERT_TRUE(icon->sprite);
    EXPECT_EQ(icon->sprite->name, "Coins");
    CurrencyStore::Subtract(CurrencyType::Coins, 1000);
    EXPECT_EQ(text->text, "500");
}

TEST_F(SimpleCurrencyPanelTest, ListensToOneCurrencyOnceHoweverOftenInitialised) {
    panel->Initialise();
    panel->Initialise();
    EXPECT_EQ(CoinListeners(), 1u);

    panel->currencyType = CurrencyType::Fish;
    panel->Initialise();
    // Initialising again after a change of currency has to drop the coins' listener, or coin
    // changes would still reach a panel that shows fish.
    EXPECT_EQ(CoinListeners(), 0u);
    CurrencyStore::Add(CurrencyType::Fish, 3);
    EXPECT_EQ(panel->ShownText(), "3");

    E().Destroy(panel->GetSceneObject());
    Frames(1);
    // The store outlives the panel, so a listener left behind would refer to a destroyed object.
    EXPECT_EQ(CurrencyStore::GetCurrency(CurrencyType::Fish).OnAmountChanged().Count(), 0u);
}

TEST_F(SimpleCurrencyPanelTest, ItsRectangleIsTheOneOnItsObject) {
    auto& rect = panel->GetSceneObject().AddComponent<engine::RectTransform>();
    // Addresses are compared, so the panel has to return the component on its object itself, here
    // added after the panel.
    EXPECT_EQ(&panel->GetRectTransform(), &rect);
}
