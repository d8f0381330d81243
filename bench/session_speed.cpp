// How many times faster than real time the simulator plays the default session.
#include <benchmark/benchmark.h>

#include "gamesim/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"

namespace {

void DefaultSession(benchmark::State& state) {
    const sim::Scenario scenario = sim::DefaultScenario();
    double simulated = 0.0;
    for (auto _ : state) {
        engine::MemoryKeyValueStore store;
        auto result = gamesim::PlaySession(store, scenario);
        benchmark::DoNotOptimize(result->trace.Size());
        simulated += result->trace.LastRealTime();
    }
    // Simulated real seconds per wall-clock second: how many times faster than real time.
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["session_s"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(DefaultSession)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
