/*
 * Exercises a pool of scene objects that hands out components. There is no call for giving one
 * back: deactivating its object makes it free again. The tests follow the number of copies ever
 * created to tell reuse from growth, and cover a pool at its limit, copies destroyed from outside
 * and a template lacking the component.
 */
#include <gtest/gtest.h>

#include "platform/engine/ui/text_label.h"
#include "platform/template/pool/component_pool.h"
#include "support/engine_fixture.h"

using tmpl::ComponentPool;
using tmpl::PoolSettings;

namespace {
PoolSettings Labels(int size, bool grow) {
    PoolSettings s;
    s.name = "Label";
    // Builds each copy by filling an empty root, so what it adds here decides whether the pool
    // finds its component.
    s.templateObject = [](engine::SceneObject& root) { root.AddComponent<engine::TextLabel>(); };
    s.size = size;
    s.autoSizeIncrement = grow;
    return s;
}
}  // namespace

class ComponentPoolTest : public EngineTest {};

TEST_F(ComponentPoolTest, HandsOutActivatedCopiesAndReusesTheOnesGivenBack) {
    ComponentPool<engine::TextLabel> pool(Labels(2, true));
    EXPECT_EQ(pool.CreatedCount(), 2);
    EXPECT_EQ(E().FindAll<engine::TextLabel>().size(), 0u);  // all wait inactive

    auto a = pool.GetPooledComponent();
    auto b = pool.GetPooledComponent();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a->GetSceneObject().ActiveSelf());

    a->GetSceneObject().SetActive(false);  // given back
    // The other copy is still active, so only a can come back; the unchanged count shows nothing
    // was created for it.
    EXPECT_TRUE(pool.GetPooledComponent() == a);
    EXPECT_EQ(pool.CreatedCount(), 2);

    auto c = pool.GetPooledComponent();  // all in use: grows
    EXPECT_TRUE(c);
    EXPECT_EQ(pool.CreatedCount(), 3);
}

TEST_F(ComponentPoolTest, APoolThatMayNotGrowSaysSoAndGivesNothing) {
    ComponentPool<engine::TextLabel> pool(Labels(1, false));
    EXPECT_TRUE(pool.GetPooledComponent());
    EXPECT_FALSE(pool.GetPooledComponent());
    EXPECT_TRUE(logs->Contains("Pool 'Label' has no free object and may not grow."));
}

TEST_F(ComponentPoolTest, CopiesDestroyedUnderThePoolAreReplaced) {
    auto& container = E().CreateObject("container");
    auto settings = Labels(2, false);
    settings.objectsContainer = engine::Ref<engine::SceneObject>(&container);
    ComponentPool<engine::TextLabel> pool(settings);
    auto a = pool.GetPooledComponent();
    EXPECT_EQ(a->GetSceneObject().GetParent(), &container);
    E().Destroy(a->GetSceneObject());
    // The reference turns empty and the pool drops the copy once a frame has passed after Destroy.
    Frames(1);
    EXPECT_FALSE(a);
    EXPECT_EQ(pool.ObjectCount(), 1u);

    EXPECT_TRUE(pool.GetPooledComponent());
    // The first call takes the one copy left. With 1 object against a size of 2, this call may
    // create another even though growth is off, bringing the total ever created to 2 + 1 = 3.
    EXPECT_TRUE(pool.GetPooledComponent());  // below its size again: a new copy
    EXPECT_EQ(pool.CreatedCount(), 3);
}

TEST_F(ComponentPoolTest, ATemplateWithoutThePooledComponentIsLogged) {
    PoolSettings s;
    s.name = "Broken";
    s.size = 1;
    s.templateObject = [](engine::SceneObject&) {};
    ComponentPool<engine::TextLabel> pool(s);
    EXPECT_FALSE(pool.GetPooledComponent());
    EXPECT_TRUE(logs->Contains("Pool 'Broken': the template object has no component of the pooled type."));
}
