#pragma once
// The inventory page's list of rows: one per resource the player holds at least one unit of,
// in currency order (coins are the price, never a row). Rows are made from the row template
// the first time they are needed and reused afterwards; spare rows are hidden.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/event.h"
#include "platform/template/resources/inventory_row.h"

namespace tmpl {

class InventoryList : public engine::Component {
public:
    // Editor-set. A template whose root has no row gets one added; without a template a bare
    // row is made.
    engine::Prefab rowTemplate;

    // Raised once for every row object made, so the page can wire its sell button.
    engine::Event<InventoryRow&>& OnRowCreated() { return rowCreated_; }

    // Lists the resources held now: the rows are bound in order and shown, the rest hidden.
    void Refresh();

    // The rows shown, in order.
    std::vector<InventoryRow*> ListedRows() const;
    bool HasListedRows() const { return !ListedRows().empty(); }
    // Coins for every listed resource's whole balance.
    int TotalSaleValue() const;
    // Empties every listed resource and hides its row.
    void EmptyListedResources();
    // A row whose resource ran out goes from the list.
    void RemoveRow(InventoryRow& row) { row.Hide(); }

    // Every row made so far, shown or not.
    const std::vector<engine::Ref<InventoryRow>>& Rows() const { return rows_; }

private:
    InventoryRow& RowAt(size_t index);

    std::vector<engine::Ref<InventoryRow>> rows_;
    engine::Event<InventoryRow&> rowCreated_;
};

}  // namespace tmpl
