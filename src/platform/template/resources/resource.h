#pragma once
// A resource: an amount of one currency type, as storages hold them, stages cost them and
// indicators show them.

#include <vector>

#include "platform/template/currency/currency_type.h"

namespace tmpl {

struct Resource {
    CurrencyType currency = CurrencyType::Coins;
    int amount = 0;

    friend bool operator==(const Resource&, const Resource&) = default;
};

using ResourcesList = std::vector<Resource>;

}  // namespace tmpl
