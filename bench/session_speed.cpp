// The whole game: how many times faster than real time the simulator plays the default
// session, and what a steady frame of its scene costs (time and allocations).
#include <memory>

#include "gamesim/session/session_runner.h"
#include "gamesim/session/session_scene.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/session_host.h"
#include "support/bench_support.h"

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

void SteadyFrame(benchmark::State& state) {
    // The default scene once start-up is over (cover gone, SDKs ready, the menu waiting).
    engine::MemoryKeyValueStore store;
    const sim::Scenario scenario = sim::DefaultScenario();
    sim::Trace trace;
    sim::SessionHost host(store, scenario, trace);
    std::unique_ptr<gamesim::SessionScene> scene = gamesim::SessionScene::Build(host);
    engine::Engine& e = host.Engine();
    e.Advance(20.0);
    const double step = e.FrameInterval();
    bench::AllocationWindow window;
    for (auto _ : state) e.Tick(step);
    bench::ReportPerItem(state, 1, window);
}
BENCHMARK(SteadyFrame)->UseRealTime();

}  // namespace
