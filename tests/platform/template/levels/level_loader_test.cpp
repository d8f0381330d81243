/*
 * Follows a world load through the builder callback and the loaded event, which write to one list
 * so that their order shows. The loader's state is static, and an app restart puts it back to its
 * starting values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/template/levels/level_loader.h"
#include "support/engine_fixture.h"

using tmpl::LevelLoader;

class LevelLoaderTest : public EngineTest {};

TEST_F(LevelLoaderTest, LoadingBuildsTheCurrentWorldThenAnnouncesIt) {
    std::vector<std::string> steps;
    LevelLoader::OnWorldLoaded().Subscribe(engine::Event<int>::Handler::FromCallable(
        &steps, [&](int index) { steps.push_back("loaded " + std::to_string(index)); }));

    // No builder is set yet, but the load is still announced and counted.
    LevelLoader::LoadCurrentWorld();
    LevelLoader::SetWorldBuilder([&](int index) { steps.push_back("build " + std::to_string(index)); });
    LevelLoader::SetCurrentWorldIndex(2);
    // The negative index is refused, so the load below builds world 2.
    LevelLoader::SetCurrentWorldIndex(-1);
    LevelLoader::LoadCurrentWorld();

    EXPECT_EQ(steps, (std::vector<std::string>{"loaded 0", "build 2", "loaded 2"}));
    EXPECT_EQ(LevelLoader::LoadCount(), 2);
    EXPECT_EQ(LevelLoader::LoadedWorldIndex(), 2);
    EXPECT_EQ(logs->Count("There is no world -1; the current world stays 2"), 1u);

    RestartApp();
    // Here -1 means that no world has been loaded, whereas the current index falls back to the
    // first world, 0.
    EXPECT_EQ(LevelLoader::LoadedWorldIndex(), -1);
    EXPECT_EQ(LevelLoader::CurrentWorldIndex(), 0);
}
