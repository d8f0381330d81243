#pragma once

#include <string>
#include <vector>

namespace sim {

// Ways a real mediation SDK misbehaves, for policy mode. Each rate is a chance per eligible
// notice or shown ad, drawn from a stream of the seed of its own, so a faulty run replays
// byte for byte and faults never shift the other draws.
struct MediationFaults {
    double duplicate_notice = 0.0;    // a notice comes again, up to half a second later
    double missing_hidden = 0.0;      // a shown ad closes without its hidden notice
    double late_revenue = 0.0;        // the revenue notice comes after the hidden notice
    double reward_after_hidden = 0.0;  // the reward notice comes after the hidden notice
    double duplicate_reward = 0.0;    // the reward notice comes twice
    double revenue_without_info = 0.0;  // the revenue notice has no ad info
    double stale_notice = 0.0;        // while an ad shows, a notice about the one shown before it
    double unsolicited_load = 0.0;    // a load success nobody asked for, after a load's answer
    double display_failure_after_shown = 0.0;  // display failed after displayed, in place of hidden
    bool off_main_thread = false;     // notices are made on the SDK's thread, then posted to the main loop
    bool init_never_completes = false;  // the start-up notice never comes

    // The names as a scenario file writes them, the rates first.
    static const std::vector<std::string>& RateNames();
    double* Rate(const std::string& name);
    bool Any() const;
};

}  // namespace sim
