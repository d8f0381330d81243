// A steady frame of the default scene allocates nothing: the engine keeps its lists as
// things change, so a frame in which nothing changes only walks them. Counted, not timed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "allocation_counter/allocation_counter.h"
#include "gamesim/player/player.h"
#include "gamesim/session/scene_screen.h"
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

// The agent's own share of a frame (its quit hazard, its look at what covers the screen, its
// watch on the full-screen ads) allocates nothing either: a frame in which it taps nothing
// costs it no allocation.
TEST(SteadyFrame, SixHundredFramesWithAnAgentWaitingToTapAllocateNothing) {
    engine::MemoryKeyValueStore store;
    sim::Scenario scenario;
    scenario.player.model = sim::PlayerSettings::Model::Agent;
    scenario.player.session.median = 1e6;      // it stays
    scenario.player.activity.tapGap = 1e6;     // and, once the cover has gone, looks for long
    sim::Trace trace;
    sim::SessionHost host(store, scenario, trace);
    std::unique_ptr<gamesim::SessionScene> scene = gamesim::SessionScene::Build(host);
    gamesim::SceneScreen screen(host, *scene, trace);
    const std::unique_ptr<gamesim::Player> player = gamesim::Player::For(scenario.player, scenario.seed);
    engine::Engine& engine = host.Engine();
    const double step = engine.FrameInterval();
    auto frame = [&] {
        ASSERT_TRUE(player->Turn(screen));
        engine.Tick(step);
        player->AfterFrame(screen);
    };
    for (int i = 0; i < 20 * 60; ++i) frame();  // past start-up
    ASSERT_FALSE(scene->Covered());

    uint64_t total = 0;
    for (int i = 0; i < 600; ++i) {
        const uint64_t before = allocation_counter::Count();
        frame();
        const uint64_t made = allocation_counter::Count() - before;
        if (made > 0) std::printf("frame %d allocated %llu times\n", i, static_cast<unsigned long long>(made));
        total += made;
    }
    EXPECT_EQ(total, 0u);
}
