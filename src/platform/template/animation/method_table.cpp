/*
 * Finds methods by name and tests type ancestry, both by walking the base_ pointers, so a base
 * table must outlive those built on it.
 */
#include "platform/template/animation/method_table.h"

namespace tmpl {

MethodTable::MethodTable(std::string typeName, std::vector<Method> methods, const MethodTable* base)
    : typeName_(std::move(typeName)), methods_(std::move(methods)), base_(base) {
    // These pointers to this table would go stale in a copy.
    for (auto& m : methods_) m.owner = this;
}

const MethodTable::Method* MethodTable::Find(std::string_view name) const {
    for (const MethodTable* table = this; table; table = table->base_) {
        for (const auto& m : table->methods_) {
            // Nearest table first, so a derived entry hides a base one of the same name.
            if (m.name == name) return &m;
        }
    }
    return nullptr;
}

bool MethodTable::IsOrDerivesFrom(const MethodTable& other) const {
    for (const MethodTable* table = this; table; table = table->base_) {
        // Compares addresses, not type names, so each type needs one shared table.
        if (table == &other) return true;
    }
    return false;
}

}  // namespace tmpl
