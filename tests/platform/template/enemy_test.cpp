/*
 * Exercises enemies taken from a catalogue that pools them by type. An animator's event travels to
 * the enemy on the same object, which looks its number up in a callback table. The other tests
 * follow an enemy through spawning, death and reuse, and send it back to its spawn position. Time
 * is moved on by hand, so corpse removal and walking happen only inside Advance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/template/animation/animator.h"
#include "platform/template/characters/base_enemy_behavior.h"
#include "platform/template/characters/enemy_catalogue.h"
#include "support/engine_fixture.h"

using tmpl::BaseEnemyBehavior;
using tmpl::EnemyAnimationEventType;
using tmpl::EnemyType;

namespace {
class Dummy : public BaseEnemyBehavior {
public:
    std::vector<EnemyAnimationEventType> heard;

protected:
    // Only two event types get a callback here, which leaves the others free to test the case of
    // no entry.
    void OnCreate() override {
        BaseEnemyBehavior::OnCreate();
        animationCallbacks.Add(EnemyAnimationEventType::Hit, [this] { heard.push_back(EnemyAnimationEventType::Hit); });
        animationCallbacks.Add(EnemyAnimationEventType::PlayDeathParticle, [this] { PlayDeathParticle(); });
    }
};

engine::Prefab DummyPrefab() {
    // Both components go on the same object because an animator raises its events only to
    // receivers there.
    return [](engine::SceneObject& root) {
        root.AddComponent<tmpl::Animator>();
        root.AddComponent<Dummy>();
    };
}
}  // namespace

class EnemyTest : public EngineTest {
protected:
    EnemyTest() { tmpl::EnemyCatalogue::Get().Register(EnemyType::Skeleton, DummyPrefab(), "Skeleton"); }
    // The cast relies on Skeleton being registered with DummyPrefab alone. Each call takes an
    // enemy that is not in use, or has a new one created.
    Dummy& Take() { return static_cast<Dummy&>(*tmpl::EnemyCatalogue::Get().GetEnemy(EnemyType::Skeleton)); }
};

TEST_F(EnemyTest, AnimationEventsRouteToTheTableAndUnknownTypesAreIgnored) {
    Dummy& enemy = Take();
    auto& animator = *enemy.GetSceneObject().GetComponent<tmpl::Animator>();
    // The number selects the callback: 1 is Hit and 5 plays the death particle. The last event
    // also carries 1 but under another function name, so Hit must still be heard only once.
    animator.RaiseEvent({BaseEnemyBehavior::AnimationEventFunction, "", 1});
    animator.RaiseEvent({BaseEnemyBehavior::AnimationEventFunction, "", 5});
    animator.RaiseEvent({BaseEnemyBehavior::AnimationEventFunction, "", 0});   // no entry
    animator.RaiseEvent({BaseEnemyBehavior::AnimationEventFunction, "", 42});  // no such type
    animator.RaiseEvent({"SomethingElse", "", 1});
    EXPECT_EQ(enemy.heard, (std::vector<EnemyAnimationEventType>{EnemyAnimationEventType::Hit}));
    EXPECT_EQ(enemy.DeathParticlePlays(), 1);
}

TEST_F(EnemyTest, AddingAnEventTypeTwiceKeepsTheFirstCallback) {
    tmpl::AnimationCallbackTable table;
    int which = 0;
    EXPECT_TRUE(table.Add(EnemyAnimationEventType::Hit, [&] { which = 1; }));
    EXPECT_FALSE(table.Add(EnemyAnimationEventType::Hit, [&] { which = 2; }));
    (*table.Find(EnemyAnimationEventType::Hit))();
    EXPECT_EQ(which, 1);
    EXPECT_TRUE(logs->Contains("Animation callback for event 1 is already registered."));
}

TEST_F(EnemyTest, ADeadEnemyIsReportedOnceThenUnloadsAndIsSpawnedAgainFromThePool) {
    Dummy& enemy = Take();
    engine::Transform at;
    at.position = engine::Vector3(4.0f, 0.0f, 2.0f);
    enemy.Spawn(at);
    EXPECT_EQ(enemy.GetPosition(), at.position);
    int deaths = 0;
    auto handler = engine::Event<BaseEnemyBehavior&>::Handler::FromCallable(&deaths, [&](BaseEnemyBehavior&) { ++deaths; });
    enemy.OnDied().Subscribe(handler);

    // Damage equal to full health already kills, so the Die that follows meets a dead enemy and
    // must not raise the notice again.
    enemy.TakeDamage(enemy.maxHealth);
    enemy.Die();
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(enemy.IsDead());
    // Taking another here creates the second enemy, which stays in use; that is why the total at
    // the end is 2.
    EXPECT_NE(&Take(), &enemy);  // a corpse is still in use

    // Once the corpse's time is up its object is deactivated, and that makes it available to the
    // next Take.
    Advance(enemy.corpseDuration);
    EXPECT_FALSE(enemy.GetSceneObject().ActiveSelf());
    EXPECT_EQ(&Take(), &enemy);
    EXPECT_EQ(tmpl::EnemyCatalogue::Get().CreatedCount(EnemyType::Skeleton), 2);
}

TEST_F(EnemyTest, WalkBackOrdersTheAgentToTheSpawnPositionWithNoStoppingDistance) {
    Dummy& enemy = Take();
    engine::Transform at;
    at.position = engine::Vector3(1.0f, 0.0f, 0.0f);
    enemy.Spawn(at);
    // With this distance left at 3, the walk from x = 5 towards x = 1 would end near x = 4, so the
    // order has to set it to 0.
    enemy.GetNavigationAgent().stoppingDistance = 3.0f;
    enemy.SetPosition(engine::Vector3(5.0f, 0.0f, 0.0f));
    enemy.WalkBackToSpawn();
    EXPECT_EQ(enemy.GetNavigationAgent().Destination(), at.position);
    EXPECT_EQ(enemy.GetNavigationAgent().stoppingDistance, 0.0f);
    Advance(5.0);
    EXPECT_NEAR(enemy.GetPosition().x, 1.0f, 1e-4);
}

TEST_F(EnemyTest, AnUnknownTypeIsLoggedOnce) {
    auto& catalogue = tmpl::EnemyCatalogue::Get();
    // Both calls give nothing, but only the first is logged, so repeated requests do not fill the
    // log.
    EXPECT_FALSE(catalogue.GetEnemy(static_cast<EnemyType>(7)));
    EXPECT_FALSE(catalogue.GetEnemy(static_cast<EnemyType>(7)));
    EXPECT_EQ(logs->Count("Enemy catalogue has no enemy of type 7."), 1u);
}
