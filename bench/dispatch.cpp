// Update dispatch: 10,000 components of four types in shuffled order, against the same
// objects in a vector of base pointers with a virtual update.
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "support/baselines.h"
#include "support/bench_support.h"

namespace {

constexpr int kCount = 10000;

// Each K makes a distinct type with its own override, so the scene holds four update targets
// rather than one. The value settles near 2K instead of growing: with K = 3 it goes 0, 3, 4.5,
// 5.25 and on towards 6.
template <int K>
class Mover : public engine::Component {
protected:
    void OnUpdate() override { value = value * 0.5f + K; }
    float value = 0.0f;
};

template <int K>
struct PlainMover : bench::VirtualItem {
    void Update() override { value = value * 0.5f + K; }
    float value = 0.0f;
};

// Taking i % 4 before the shuffle gives 2,500 of each kind for a count of 10,000. The fixed seed
// makes every call return the same order, so both benchmarks meet the four types in the same
// sequence.
std::vector<int> ShuffledKinds(int count) {
    std::vector<int> kinds(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) kinds[static_cast<size_t>(i)] = i % 4;
    std::shuffle(kinds.begin(), kinds.end(), std::mt19937(7));
    return kinds;
}

void EngineUpdate(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    for (int kind : ShuffledKinds(kCount)) {
        auto& object = e.CreateObject("mover");
        // The component type is a template argument, so a run-time kind has to be mapped to it
        // here; default takes kind 3.
        switch (kind) {
            case 0: object.AddComponent<Mover<0>>(); break;
            case 1: object.AddComponent<Mover<1>>(); break;
            case 2: object.AddComponent<Mover<2>>(); break;
            default: object.AddComponent<Mover<3>>(); break;
        }
    }
    bench::TimeSteadyFrames(state, e, kCount);
}
BENCHMARK(EngineUpdate)->UseRealTime();

void VirtualLoop(benchmark::State& state) {
    // Owns the objects for the whole run. When this vector grows it moves the unique_ptrs, not the
    // objects, so the raw pointers in items stay valid.
    std::vector<std::unique_ptr<bench::VirtualItem>> owned;
    std::vector<bench::VirtualItem*> items;
    for (int kind : ShuffledKinds(kCount)) {
        switch (kind) {
            case 0: owned.push_back(std::make_unique<PlainMover<0>>()); break;
            case 1: owned.push_back(std::make_unique<PlainMover<1>>()); break;
            case 2: owned.push_back(std::make_unique<PlainMover<2>>()); break;
            default: owned.push_back(std::make_unique<PlainMover<3>>()); break;
        }
        items.push_back(owned.back().get());
    }
    bench::AllocationWindow window;
    for (auto _ : state) bench::UpdateAll(items);
    bench::ReportPerItem(state, kCount, window);
}
BENCHMARK(VirtualLoop)->UseRealTime();

}  // namespace
