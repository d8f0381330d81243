// A steady frame of the default scene allocates nothing: the engine keeps its lists as
// things change, so a frame in which nothing changes only walks them. Counted, not timed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "allocation_counter/allocation_counter.h"
#include "gamesim/session/session_scene.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/session_host.h"
#include "sim/trace/trace.h"

TEST(SteadyFrame, SixHundredFramesOfTheDefaultSceneAllocateNothing) {
    engine::MemoryKeyValueStore store;
    const sim::Scenario scenario = sim::DefaultScenario();
    sim::Trace trace;
    sim::SessionHost host(store, scenario, trace);
    std::unique_ptr<gamesim::SessionScene> scene = gamesim::SessionScene::Build(host);
    engine::Engine& engine = host.Engine();
    // Past start-up: the loading cover is gone, the SDKs are ready, the main menu waits.
    engine.Advance(20.0);
    ASSERT_FALSE(scene->Covered());
    ASSERT_GT(engine.ObjectCount(), 0u);

    const double step = engine.FrameInterval();
    uint64_t total = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const uint64_t before = allocation_counter::Count();
        engine.Tick(step);
        const uint64_t made = allocation_counter::Count() - before;
        if (made > 0) std::printf("frame %d allocated %llu times\n", frame, static_cast<unsigned long long>(made));
        total += made;
    }
    EXPECT_EQ(total, 0u);
}
