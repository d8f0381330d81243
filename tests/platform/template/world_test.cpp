/*
 * Builds a small object tree under a world component and checks that the elements below it are
 * linked to the world, and that loading and unloading reach them by ascending initialisation
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/template/world/world_behavior.h"
#include "support/engine_fixture.h"

namespace {
// Shared by all elements and not reset between tests, so a test must clear it first.
std::vector<std::string> order;

class Element : public engine::Component, public tmpl::WorldElement {
public:
    int initOrder = 0;
    engine::Ref<tmpl::WorldBehavior> world;
    int InitialisationOrder() const override { return initOrder; }
    engine::Ref<tmpl::WorldBehavior> LinkedWorldBehavior() const override { return world; }
    void SetLinkedWorldBehavior(engine::Ref<tmpl::WorldBehavior> w) override { world = std::move(w); }
    void OnWorldLoaded() override { order.push_back("load " + GetName()); }
    void OnWorldUnloaded() override { order.push_back("unload " + GetName()); }
};
}  // namespace

class WorldTest : public EngineTest {};

TEST_F(WorldTest, ElementsAmongItsChildrenAreLinkedAndLoadedInInitialisationOrder) {
    order.clear();
    auto& root = E().CreateObject("world");
    auto& world = root.AddComponent<tmpl::WorldBehavior>();
    auto make = [&](const char* name, int initOrder, engine::SceneObject* parent) -> Element& {
        auto& e = E().CreateObject(name, parent).AddComponent<Element>();
        e.initOrder = initOrder;
        return e;
    };
    // The elements are created as 100, 0, 50, so creation order alone cannot give the expected
    // result.
    auto& late = make("late", 100, &root);
    auto& group = E().CreateObject("group", &root);
    group.SetActive(false);  // inactive elements belong to the world too
    make("early", 0, &group);
    make("middle", 50, &root);
    // Created without a parent, so it is not below the world's object and must stay unlinked and
    // unloaded.
    auto& outsider = E().CreateObject("outsider").AddComponent<Element>();

    world.Init();
    world.Load();
    world.Unload();
    // Unloading runs in the same ascending order as loading, not in reverse.
    EXPECT_EQ(order, (std::vector<std::string>{"load early", "load middle", "load late", "unload early", "unload middle",
                                               "unload late"}));
    EXPECT_TRUE(late.LinkedWorldBehavior() == &world);
    EXPECT_FALSE(outsider.LinkedWorldBehavior());
}
