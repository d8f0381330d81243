// Routines: 10,000 routines waiting one frame, resumed each frame, against a call to a
// virtual function of one type; and the cost of starting one.
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "support/baselines.h"
#include "support/bench_support.h"

namespace {

constexpr int kOwners = 1000;
constexpr int kPerOwner = 10;
constexpr int kCount = kOwners * kPerOwner;

class Spinner : public engine::Component {
public:
    engine::Routine EveryFrame() {
        for (;;) {
            ++frames;
            co_await engine::NextFrame();
        }
    }
    int frames = 0;
};

struct PlainSpinner : bench::VirtualItem {
    void Update() override { ++frames; }
    int frames = 0;
};

std::vector<Spinner*> MakeOwners(engine::Engine& e) {
    std::vector<Spinner*> owners;
    for (int i = 0; i < kOwners; ++i) owners.push_back(&e.CreateObject("spinner").AddComponent<Spinner>());
    return owners;
}

void RoutineResume(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    for (Spinner* owner : MakeOwners(e)) {
        for (int i = 0; i < kPerOwner; ++i) owner->StartRoutine(owner->EveryFrame());
    }
    bench::TimeSteadyFrames(state, e, kCount);
}
BENCHMARK(RoutineResume)->UseRealTime();

void RoutineStart(benchmark::State& state) {
    // Starts 10,000 routines, stops them and lets a frame clear them away: a start in a run
    // where routines have come and gone before, as in a session.
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    const std::vector<Spinner*> owners = MakeOwners(e);
    const double step = e.FrameInterval();
    bench::AllocationWindow window;
    for (auto _ : state) {
        for (Spinner* owner : owners) {
            for (int i = 0; i < kPerOwner; ++i) owner->StartRoutine(owner->EveryFrame());
        }
        for (Spinner* owner : owners) owner->StopAllRoutines();
        e.Tick(step);
    }
    bench::ReportPerItem(state, kCount, window);
}
BENCHMARK(RoutineStart)->UseRealTime();

void VirtualCall(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainSpinner>> owned;
    std::vector<bench::VirtualItem*> items;
    for (int i = 0; i < kCount; ++i) {
        owned.push_back(std::make_unique<PlainSpinner>());
        items.push_back(owned.back().get());
    }
    bench::AllocationWindow window;
    for (auto _ : state) bench::UpdateAll(items);
    bench::ReportPerItem(state, kCount, window);
}
BENCHMARK(VirtualCall)->UseRealTime();

}  // namespace
