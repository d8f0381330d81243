#pragma once
// Timed deliveries for the simulated back-ends in their policy mode: "answer this in 0.8
// real seconds". Due actions run on the main thread in the frame-systems step, in order of
// due time and then of scheduling, so a run is reproducible.

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/engine/engine.h"

namespace sim {

class SimScheduler : public engine::FrameSystem {
public:
    SimScheduler();
    ~SimScheduler() override;

    // This run's scheduler (created on first use, registered with the running engine).
    static SimScheduler& Current();

    // Main thread. Runs `action` on the first frame at least `seconds` of real time from now
    // (and never in the frame it was scheduled in).
    void AfterRealSeconds(double seconds, std::function<void()> action);
    size_t Pending() const { return entries_.size(); }

    void Advance(const engine::Clock& clock) override;

private:
    struct Entry {
        double due;
        int64_t frame;
        uint64_t sequence;
        std::function<void()> action;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> due_;  // the frame's due entries (kept for its memory)
    // No entry falls due before this real time: until then a frame has nothing to look at.
    double earliestDue_ = std::numeric_limits<double>::infinity();
    uint64_t nextSequence_ = 0;
};

}  // namespace sim
