#pragma once

#include <string>
#include <vector>

namespace sim {

// Ways a real banner network misbehaves, for program mode. Each rate is a chance per eligible
// notice, load or hidden view, drawn from a stream of the seed of its own, so a faulty run
// replays byte for byte and faults never shift the other draws.
struct SimBannerFaults {
    double duplicate_notice = 0.0;   // a view's notice comes again, up to half a second later
    double stale_notice = 0.0;       // a view's notice comes again after the view's next one
    double unsolicited_load = 0.0;   // after a load's answer, an ad nobody asked for is served
    double paid_without_view = 0.0;  // an ad off screen (hidden, or served while hidden) is paid for
    bool init_never_completes = false;  // the start-up completion never comes

    // The names as a scenario file writes them, the rates first.
    static const std::vector<std::string>& RateNames();
    double* Rate(const std::string& name);
};

}  // namespace sim
