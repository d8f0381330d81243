/*
 * Ties each fault's text name to its rate member in one table, so the name list and the lookup by
 * name cannot disagree.
 */
#include "sim/banner_network/sim_banner_faults.h"

#include "sim/common/named_rates.h"

namespace sim {

namespace {
constexpr NamedRate<SimBannerFaults> kRates[] = {
    {"duplicate_notice", &SimBannerFaults::duplicate_notice},
    {"stale_notice", &SimBannerFaults::stale_notice},
    {"unsolicited_load", &SimBannerFaults::unsolicited_load},
    {"paid_without_view", &SimBannerFaults::paid_without_view},
};
}  // namespace

const std::vector<std::string>& SimBannerFaults::RateNames() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> names = RateNamesOf(kRates);
    return names;
}

double* SimBannerFaults::Rate(const std::string& name) { return RateCalled(*this, kRates, name); }

}  // namespace sim
