#pragma once
// Helpers shared by the benchmark programs.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "allocation_counter/allocation_counter.h"
#include "platform/engine/engine.h"

namespace bench {

// Counts the allocations made from its construction on; Per(n) divides them by n items.
class AllocationWindow {
public:
    AllocationWindow() : start_(allocation_counter::Count()) {}
    double Per(double items) const {
        return items > 0 ? static_cast<double>(allocation_counter::Count() - start_) / items : 0.0;
    }

private:
    uint64_t start_;
};

// Sets the counters every program reports: `per_item` (seconds per item, from the timed
// loop) and `allocs` (allocations per item).
inline void ReportPerItem(benchmark::State& state, double itemsPerIteration, const AllocationWindow& window) {
    const double items = itemsPerIteration * static_cast<double>(state.iterations());
    state.counters["per_item"] = benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = window.Per(items);
}

// The timed loop of a steady-frame benchmark: two frames to settle the scene (everything
// started, every wait begun), then one frame per iteration, reported per item of the scene.
inline void TimeSteadyFrames(benchmark::State& state, engine::Engine& e, double items) {
    e.RunFrames(2);
    const double step = e.FrameInterval();
    AllocationWindow window;
    for (auto _ : state) e.Tick(step);
    ReportPerItem(state, items, window);
}

}  // namespace bench
