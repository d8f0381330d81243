#pragma once
// A fault table's rates by the names scenario files give them, in the order they are listed.

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

template <class Faults>
struct NamedRate {
    const char* name;
    double Faults::*rate;
};

template <class Faults, std::size_t N>
std::vector<std::string> RateNamesOf(const NamedRate<Faults> (&rates)[N]) {
    std::vector<std::string> names;
    for (const NamedRate<Faults>& r : rates) names.emplace_back(r.name);
    return names;
}

// The rate called `name`, or null when there is none.
template <class Faults, std::size_t N>
double* RateCalled(Faults& faults, const NamedRate<Faults> (&rates)[N], const std::string& name) {
    for (const NamedRate<Faults>& r : rates) {
        if (name == r.name) return &(faults.*r.rate);
    }
    return nullptr;
}

}  // namespace sim
