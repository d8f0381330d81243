// The ad event hub: a raise to three subscribers, on one thread and on four at once, against
// three function pointers called in a row.
#include "platform/engine/concurrent_event.h"
#include "support/baselines.h"
#include "support/bench_support.h"

namespace {

engine::ConcurrentEvent<>& Hub() {
    static engine::ConcurrentEvent<>* hub = [] {
        auto* event = new engine::ConcurrentEvent<>();
        event->Subscribe(engine::Delegate<void()>::FromFunction(&bench::Subscriber1));
        event->Subscribe(engine::Delegate<void()>::FromFunction(&bench::Subscriber2));
        event->Subscribe(engine::Delegate<void()>::FromFunction(&bench::Subscriber3));
        return event;
    }();
    return *hub;
}

void HubRaise(benchmark::State& state) {
    const auto& hub = Hub();
    bench::AllocationWindow window;
    for (auto _ : state) hub.Raise();
    benchmark::DoNotOptimize(bench::SubscriberSum());
    bench::ReportPerItem(state, 1, window);
}
BENCHMARK(HubRaise)->Threads(1)->Threads(4)->UseRealTime();

void FunctionPointers(benchmark::State& state) {
    static const bench::Function functions[] = {&bench::Subscriber1, &bench::Subscriber2, &bench::Subscriber3};
    bench::AllocationWindow window;
    for (auto _ : state) bench::CallAll(functions, 3);
    benchmark::DoNotOptimize(bench::SubscriberSum());
    bench::ReportPerItem(state, 1, window);
}
BENCHMARK(FunctionPointers)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
