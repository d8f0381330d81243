// Tweens: 10,000 running tweens stepped each frame, against the same lerp written inline on
// the same scene objects; and the cost of starting one.
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/memory_key_value_store.h"
#include "platform/template/tween/tween.h"
#include "platform/template/tween/tween_runner.h"
#include "support/baselines.h"
#include "support/bench_support.h"

namespace {

constexpr int kCount = 10000;

std::vector<engine::SceneObject*> MakeTargets(engine::Engine& e) {
    std::vector<engine::SceneObject*> targets;
    for (int i = 0; i < kCount; ++i) targets.push_back(&e.CreateObject("target"));
    return targets;
}

void TweenStep(benchmark::State& state) {
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    // The huge duration keeps every tween running throughout the measurement, so each frame steps
    // all 10,000 of them.
    for (engine::SceneObject* target : MakeTargets(e)) tmpl::Tween::Move(*target, engine::Vector3(1.0f), 1.0e6f);
    bench::TimeSteadyFrames(state, e, kCount);
}
BENCHMARK(TweenStep)->UseRealTime();

void TweenStart(benchmark::State& state) {
    // Starts 10,000 tweens (no handle kept), kills them and lets a frame clear them away.
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    const std::vector<engine::SceneObject*> targets = MakeTargets(e);
    std::vector<tmpl::TweenHandle> running;
    // Reserved before the window opens, and clear() keeps the capacity, so the pushes in the timed
    // loop never allocate for this vector.
    running.reserve(kCount);
    const double step = e.FrameInterval();
    // The new objects get their first frame here, outside the timed loop and the allocation count.
    e.RunFrames(1);
    bench::AllocationWindow window;
    for (auto _ : state) {
        for (engine::SceneObject* target : targets) running.push_back(tmpl::Tween::Move(*target, engine::Vector3(1.0f), 1.0f));
        tmpl::Tween::KillActive(running);
        running.clear();
        // This frame is timed too, so the reported cost per item covers starting, killing and
        // clearing away one tween.
        e.Tick(step);
    }
    bench::ReportPerItem(state, kCount, window);
}
BENCHMARK(TweenStart)->UseRealTime();

void InlineLerp(benchmark::State& state) {
    // The same scene objects as the project's tweens move, so that both write transforms
    // where the engine keeps them.
    engine::MemoryKeyValueStore store;
    engine::Engine e(store);
    std::vector<bench::InlineTween> tweens;
    for (engine::SceneObject* target : MakeTargets(e)) {
        glm::vec3& position = target->GetTransform().position;
        tweens.push_back({&position, position, glm::vec3(1.0f), 0.0f, 1.0e6f});
    }
    bench::AllocationWindow window;
    for (auto _ : state) bench::StepAll(tweens, 1.0f / 60.0f);
    bench::ReportPerItem(state, kCount, window);
}
BENCHMARK(InlineLerp)->UseRealTime();

}  // namespace
