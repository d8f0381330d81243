/*
 * Ties each fault rate's scenario name to its field through one table, which serves both listing
 * the names and finding a rate to set.
 */
#include "sim/mediation/mediation_faults.h"

#include "sim/common/named_rates.h"

namespace sim {

namespace {
// A rate missing from this table can't be set by name and goes unseen by Any.
constexpr NamedRate<MediationFaults> kRates[] = {
    {"duplicate_notice", &MediationFaults::duplicate_notice},
    {"missing_hidden", &MediationFaults::missing_hidden},
    {"late_revenue", &MediationFaults::late_revenue},
    {"reward_after_hidden", &MediationFaults::reward_after_hidden},
    {"duplicate_reward", &MediationFaults::duplicate_reward},
    {"revenue_without_info", &MediationFaults::revenue_without_info},
    {"stale_notice", &MediationFaults::stale_notice},
    {"unsolicited_load", &MediationFaults::unsolicited_load},
    {"display_failure_after_shown", &MediationFaults::display_failure_after_shown},
};
}  // namespace

const std::vector<std::string>& MediationFaults::RateNames() {
    static const std::vector<std::string> names = RateNamesOf(kRates);
    return names;
}

double* MediationFaults::Rate(const std::string& name) { return RateCalled(*this, kRates, name); }

bool MediationFaults::Any() const {
    for (const NamedRate<MediationFaults>& r : kRates) {
        // The two bool faults have no rate, so they are checked apart below.
        if (this->*r.rate > 0.0) return true;
    }
    return off_main_thread || init_never_completes;
}

}  // namespace sim
