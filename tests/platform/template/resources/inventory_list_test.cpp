/*
 * Fills an inventory list from the currency store and checks its rows, their order, the sale
 * values and the selection sliders. Balances are set in the store, and Refresh turns the held
 * resources into rows, reusing those already made. Sales and sliders then work on the listed rows,
 * with wood priced at 2 and fish at 5.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/template/currency/currency_store.h"
#include "platform/template/resources/inventory_list.h"
#include "support/engine_fixture.h"

using tmpl::CurrencyStore;
using tmpl::CurrencyType;
using tmpl::InventoryRow;

class InventoryListTest : public EngineTest {
protected:
    InventoryListTest() {
        list = &E().CreateObject("Inventory").AddComponent<tmpl::InventoryList>();
        // Counts rows that are built, not rows that are shown, so reuse can be told from creation.
        list->OnRowCreated().Subscribe(
            engine::Event<InventoryRow&>::Handler::FromCallable(&created, [this](InventoryRow&) { ++created; }));
        CurrencyStore::GetCurrency(CurrencyType::Wood).SetSellPrice(2);
        CurrencyStore::GetCurrency(CurrencyType::Fish).SetSellPrice(5);
    }

    // Keeps the order of the listed rows, so comparing the result checks order as well as content.
    std::vector<CurrencyType> Listed() const {
        std::vector<CurrencyType> types;
        for (const InventoryRow* row : list->ListedRows()) types.push_back(row->ResourceType());
        return types;
    }

    tmpl::InventoryList* list = nullptr;
    int created = 0;
};

TEST_F(InventoryListTest, ListsTheHeldResourcesInCurrencyOrderReusingRows) {
    CurrencyStore::Set(CurrencyType::Coins, 500);
    // Fish is set before wood, so the order expected below cannot come from the order of these
    // calls.
    CurrencyStore::Set(CurrencyType::Fish, 4);
    CurrencyStore::Set(CurrencyType::Wood, 10);
    list->Refresh();
    EXPECT_EQ(Listed(), (std::vector<CurrencyType>{CurrencyType::Wood, CurrencyType::Fish}))
        << "coins are the price, never a row; stone and iron are not held";
    EXPECT_EQ(created, 2);

    // Fish moves up into the first row and the second is left over; it is kept for later instead
    // of being destroyed.
    CurrencyStore::Set(CurrencyType::Wood, 0);
    list->Refresh();
    EXPECT_EQ(Listed(), (std::vector<CurrencyType>{CurrencyType::Fish}));
    ASSERT_EQ(list->Rows().size(), 2u);
    EXPECT_FALSE(list->Rows()[1]->IsShown()) << "the spare row is hidden";

    CurrencyStore::Set(CurrencyType::Stone, 1);
    CurrencyStore::Set(CurrencyType::Iron, 1);
    list->Refresh();
    EXPECT_EQ(Listed(), (std::vector<CurrencyType>{CurrencyType::Stone, CurrencyType::Fish, CurrencyType::Iron}));
    // Three resources are listed and two rows existed, so just one more was built.
    EXPECT_EQ(created, 3) << "rows are made only when more are needed than ever before";
}

TEST_F(InventoryListTest, SellingEverythingIsWorthEveryListedBalanceAndEmptiesThem) {
    CurrencyStore::Set(CurrencyType::Wood, 10);
    CurrencyStore::Set(CurrencyType::Fish, 3);
    list->Refresh();
    // 20 for the wood and 15 for the fish make 35.
    EXPECT_EQ(list->TotalSaleValue(), 10 * 2 + 3 * 5);

    list->EmptyListedResources();
    EXPECT_EQ(CurrencyStore::Amount(CurrencyType::Wood), 0);
    EXPECT_EQ(CurrencyStore::Amount(CurrencyType::Fish), 0);
    // The rows leave the list without another Refresh.
    EXPECT_FALSE(list->HasListedRows());
    EXPECT_EQ(list->TotalSaleValue(), 0);
}

TEST_F(InventoryListTest, AnEmptyInventoryListsNothing) {
    // Coins alone must not even cause a row to be built.
    CurrencyStore::Set(CurrencyType::Coins, 100);
    list->Refresh();
    EXPECT_FALSE(list->HasListedRows());
    EXPECT_EQ(list->TotalSaleValue(), 0);
    EXPECT_EQ(created, 0);
}

TEST_F(InventoryListTest, ARowsSliderStaysWithinTheBalanceAndPricesTheSelection) {
    CurrencyStore::Set(CurrencyType::Fish, 6);
    list->Refresh();
    // This reference is still used after the Refresh below, which works because rows are reused
    // and not rebuilt.
    InventoryRow& row = *list->ListedRows().at(0);
    EXPECT_EQ(row.SelectedCount(), 0);

    row.SetSelectedCount(4);
    // 4 fish at 5 each.
    EXPECT_EQ(row.MoneyValue(), 20);
    row.SetSelectedCount(99);
    // Requests outside 0 to 6 are moved to the nearer end, not rejected.
    EXPECT_EQ(row.SelectedCount(), 6);
    row.SetSelectedCount(-1);
    EXPECT_EQ(row.SelectedCount(), 0);

    row.SetSelectedCount(5);
    // Leaves 3 of the 6 fish, and the row follows without a Refresh.
    CurrencyStore::Subtract(CurrencyType::Fish, 3);
    EXPECT_EQ(row.SelectedCount(), 3) << "the selection shrinks with the balance";
    EXPECT_EQ(row.TotalValue(), 15);

    list->Refresh();
    EXPECT_EQ(row.SelectedCount(), 0) << "a refresh starts every slider at 0";
}

TEST_F(InventoryListTest, EveryRowHasASellButtonAndShowsItsBalance) {
    engine::TextLabel* amount = nullptr;
    // Set before the first Refresh, since a row that already exists would not be built from it.
    // The lambda refers to locals of this test, so rows must not be built with it afterwards.
    list->rowTemplate = [&](engine::SceneObject& root) {
        auto& row = root.AddComponent<InventoryRow>();
        amount = &E().CreateObject("Amount", &root).AddComponent<engine::TextLabel>();
        row.amountText = engine::Ref<engine::TextLabel>(amount);
    };
    CurrencyStore::Set(CurrencyType::Stone, 1200);
    list->Refresh();
    InventoryRow& row = *list->ListedRows().at(0);
    // Stops the test if the template was not used, before the label is read through a null
    // pointer.
    ASSERT_NE(amount, nullptr);
    // The label shows 1200 in shortened form, with one decimal and a K.
    EXPECT_EQ(amount->text, "1.2K");
    int sold = 0;
    // The template adds no button, yet the row has one to offer.
    row.SellButton().AddClickListener([&] { ++sold; });
    EXPECT_TRUE(row.sellButton->Click());
    EXPECT_EQ(sold, 1);

    // Removing a row hides it but leaves the object in place, as the click below relies on.
    list->RemoveRow(row);
    EXPECT_FALSE(list->HasListedRows());
    EXPECT_FALSE(row.sellButton->Click()) << "a hidden row's button cannot be pressed";
}
