/*
 * Lists every currency except coins whose stored amount is at least 1, one row each. Refresh fills
 * rows from the front, and RowAt makes those that are missing. The sale total and the emptying
 * both work from ListedRows(), so they cover the rows shown at that moment.
 */
#include "platform/template/resources/inventory_list.h"

#include <algorithm>
#include <limits>

#include "platform/engine/scene_object.h"
#include "platform/template/currency/currency_store.h"

namespace tmpl {

void InventoryList::Refresh() {
    // Rows destroyed by someone else are simply remade.
    std::erase_if(rows_, [](const engine::Ref<InventoryRow>& row) { return !row; });
    size_t used = 0;
    for (CurrencyType type : kAllCurrencyTypes) {
        if (type == CurrencyType::Coins || CurrencyStore::Amount(type) < 1) continue;
        RowAt(used++).SetResource(type);
    }
    // With five rows and three resources, rows 3 and 4 are hidden and kept for a later refresh.
    for (size_t i = used; i < rows_.size(); ++i) rows_[i]->Hide();
}

// Adds at most one row per call, so index must not exceed the present row count; Refresh counts up
// from 0.
InventoryRow& InventoryList::RowAt(size_t index) {
    if (index < rows_.size()) return *rows_[index];
    engine::Engine& engine = GetSceneObject().GetEngine();
    engine::SceneObject& object = engine.Instantiate(rowTemplate, "InventoryRow", &GetSceneObject());
    InventoryRow* row = object.GetComponent<InventoryRow>();
    if (!row) row = &object.AddComponent<InventoryRow>();
    rows_.emplace_back(row);
    rowCreated_.Raise(*row);
    return *row;
}

std::vector<InventoryRow*> InventoryList::ListedRows() const {
    std::vector<InventoryRow*> listed;
    for (const auto& row : rows_) {
        if (row && row->HasResource() && row->IsShown()) listed.push_back(row.Get());
    }
    return listed;
}

int InventoryList::TotalSaleValue() const {
    int64_t total = 0;
    for (const InventoryRow* row : ListedRows()) total += row->TotalValue();
    // Summed in 64 bits and capped, so a total of 3,000,000,000 returns 2,147,483,647 instead of
    // wrapping.
    return static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
}

void InventoryList::EmptyListedResources() {
    // The list is a separate copy, so hiding rows does not disturb the loop.
    for (InventoryRow* row : ListedRows()) {
        CurrencyStore::Set(row->ResourceType(), 0);
        row->Hide();
    }
}

}  // namespace tmpl
