// The whole game: how many times faster than real time the simulator plays the default
// session (and the long and the misbehaving shipped ones), how many threads the simulated
// SDKs start in a process, and what a steady frame of its scene costs (time and allocations).
#include <memory>
#include <string>

#include "gamesim/player/player.h"
#include "gamesim/session/scene_screen.h"
#include "gamesim/session/session_runner.h"
#include "gamesim/session/session_scene.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/common/sdk_thread.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_file.h"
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

// A shipped scenario, played the same way: the long session, and the one whose SDKs misbehave
// (mediation notices made on the SDK's own thread among them).
void ShippedSession(benchmark::State& state, const char* file) {
    const auto load = sim::LoadScenarioFile(std::string(GAMESIM_SCENARIOS_DIR) + "/" + file);
    if (!load) {
        state.SkipWithError(load.error.c_str());
        return;
    }
    double simulated = 0.0;
    for (auto _ : state) {
        engine::MemoryKeyValueStore store;
        auto result = gamesim::PlaySession(store, *load.scenario);
        benchmark::DoNotOptimize(result->trace.Size());
        simulated += result->trace.LastRealTime();
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ShippedSession, long, "long_session.json")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(ShippedSession, faulty, "faulty_sdks.json")->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Every session this program played, the misbehaving ones with their off-thread notices
// among them: how many threads the simulated SDKs started in the process.
void SdkThreadsPerProcess(benchmark::State& state) {
    const auto faulty = sim::LoadScenarioFile(std::string(GAMESIM_SCENARIOS_DIR) + "/faulty_sdks.json");
    if (!faulty) {
        state.SkipWithError(faulty.error.c_str());
        return;
    }
    int sessions = 0;
    for (auto _ : state) {
        engine::MemoryKeyValueStore store;
        benchmark::DoNotOptimize(gamesim::PlaySession(store, sessions % 2 ? *faulty.scenario : sim::DefaultScenario()));
        ++sessions;
    }
    state.counters["sdk_threads"] = sim::SdkThread::Started();
}
BENCHMARK(SdkThreadsPerProcess)->Iterations(20)->UseRealTime();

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

// The same scene with an agent playing it: its turn before the frame and its look after, in a
// stretch where it taps nothing (it stays, and looks for long before its next tap).
void SteadyFrameAgent(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    sim::Scenario scenario;
    scenario.player.model = sim::PlayerSettings::Model::Agent;
    scenario.player.session.median = 1e6;
    scenario.player.activity.tapGap = 1e6;
    sim::Trace trace;
    sim::SessionHost host(store, scenario, trace);
    std::unique_ptr<gamesim::SessionScene> scene = gamesim::SessionScene::Build(host);
    gamesim::SceneScreen screen(host, *scene, trace);
    const std::unique_ptr<gamesim::Player> player = gamesim::Player::For(scenario.player, scenario.seed);
    engine::Engine& e = host.Engine();
    const double step = e.FrameInterval();
    auto frame = [&] {
        if (!player->Turn(screen)) state.SkipWithError("the agent left");
        e.Tick(step);
        player->AfterFrame(screen);
    };
    for (int i = 0; i < 20 * 60; ++i) frame();  // past start-up
    bench::AllocationWindow window;
    for (auto _ : state) frame();
    bench::ReportPerItem(state, 1, window);
}
BENCHMARK(SteadyFrameAgent)->UseRealTime();

}  // namespace
