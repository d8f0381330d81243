// Growth: update, routine resume and destruction at N and 10N objects (N = 1,000). Each
// reports its cost per object; the cost at 10N stays within 1.5 times the cost at N when
// the engine's work is linear.
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "support/bench_support.h"

namespace {

class Worker : public engine::Component {
public:
    engine::Routine EveryFrame() {
        for (;;) {
            ++frames;
            co_await engine::NextFrame();
        }
    }
    int frames = 0;

protected:
    void OnUpdate() override { ++updates; }
    int updates = 0;
};

std::vector<Worker*> MakeWorkers(engine::Engine& e, int count, bool withRoutine) {
    std::vector<Worker*> workers;
    for (int i = 0; i < count; ++i) {
        Worker& w = e.CreateObject("worker").AddComponent<Worker>();
        if (withRoutine) w.StartRoutine(w.EveryFrame());
        workers.push_back(&w);
    }
    return workers;
}

void GrowthUpdate(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    const auto n = static_cast<int>(state.range(0));
    MakeWorkers(e, n, false);
    bench::TimeSteadyFrames(state, e, n);
}
BENCHMARK(GrowthUpdate)->Arg(1000)->Arg(10000)->UseRealTime();

void GrowthResume(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    const auto n = static_cast<int>(state.range(0));
    MakeWorkers(e, n, true);
    bench::TimeSteadyFrames(state, e, n);
}
BENCHMARK(GrowthResume)->Arg(1000)->Arg(10000)->UseRealTime();

void GrowthDestroy(benchmark::State& state) {
    // One frame destroying N objects that have one routine each.
    const auto n = static_cast<int>(state.range(0));
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    const double step = e.FrameInterval();
    bench::AllocationWindow window;  // counts the making of the objects too
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<Worker*> workers = MakeWorkers(e, n, true);
        e.Tick(step);
        state.ResumeTiming();
        for (Worker* w : workers) e.Destroy(w->GetSceneObject());
        e.Tick(step);
    }
    bench::ReportPerItem(state, n, window);
}
BENCHMARK(GrowthDestroy)->Arg(1000)->Arg(10000)->UseRealTime();

}  // namespace
