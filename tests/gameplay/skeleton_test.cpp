/*
 * Checks how a skeleton reacts to its animation events and how its idle state brings it home.
 * Events go through the animator into the skeleton's callback table, which calls overridable steps
 * such as the drops and the blow. The idle state is run by a separate driver component, one update
 * a frame, so it can be watched without the skeleton's other states. Every skeleton is spawned at
 * the origin facing +x, and that pose is the home the idle tests measure against.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gameplay/skeleton_enemy_behavior.h"
#include "gameplay/skeleton_idle_state.h"
#include "platform/engine/time.h"
#include "platform/template/animation/animator.h"
#include "platform/template/characters/player_behavior.h"
#include "platform/template/characters/state_machine.h"
#include "support/engine_fixture.h"

using engine::Quaternion;
using engine::Vector3;
using tmpl::EnemyAnimationEventType;

namespace {

// A skeleton whose drop step is changed, to see that the table calls the override.
class LootedSkeleton : public SkeletonEnemyBehavior {
public:
    int customDrops = 0;

protected:
    void SpawnDropsOnDeath() override { ++customDrops; }
};

// Runs the idle state once per frame, as the skeleton's state machine does while idle.
class IdleDriver : public engine::Component {
public:
    void Drive(SkeletonEnemyBehavior& skeleton) {
        // The state is given the skeleton by reference, so the skeleton has to exist for as long
        // as this driver updates.
        machine.AddState(0, std::make_unique<SkeletonIdleState>(skeleton));
        machine.SetState(0);
    }
    tmpl::StateMachine<int> machine;

protected:
    void OnUpdate() override { machine.Update(); }
};

// A quarter turn away from the facing the idle tests start with, so turning toward home is easy to
// tell from standing still.
const Quaternion kHomeFacing = engine::LookRotation(Vector3(1.0f, 0.0f, 0.0f));

}  // namespace

class SkeletonTest : public EngineTest {
protected:
    template <class T = SkeletonEnemyBehavior>
    T& Skeleton() {
        auto& object = E().CreateObject("skeleton");
        // Added before the skeleton, so the animator is already on the object when the behavior
        // arrives. Raise sends its events through it.
        object.AddComponent<tmpl::Animator>();
        auto& skeleton = object.AddComponent<T>();
        engine::Transform home;
        home.rotation = kHomeFacing;
        skeleton.Spawn(home);
        skeleton.GetNavigationAgent().speed = 0.0f;  // orders are watched, not walked
        return skeleton;
    }
    tmpl::PlayerBehavior& Player(Vector3 at) {
        auto& player = E().CreateObject("player").AddComponent<tmpl::PlayerBehavior>();
        player.SetPosition(at);
        return player;
    }
    // Takes the route of a real animation event: the type travels as a plain integer and the
    // skeleton turns it back into an entry of its table.
    void Raise(SkeletonEnemyBehavior& skeleton, EnemyAnimationEventType type) {
        skeleton.GetSceneObject().GetComponent<tmpl::Animator>()->RaiseEvent(
            {tmpl::BaseEnemyBehavior::AnimationEventFunction, "", static_cast<int>(type)});
    }
};

TEST_F(SkeletonTest, CreationRegistersTheSixEventsInOrderThroughTheOverridableSteps) {
    auto& skeleton = Skeleton<LootedSkeleton>();
    EXPECT_EQ(skeleton.AnimationCallbacks().Keys(),
              (std::vector<EnemyAnimationEventType>{EnemyAnimationEventType::SpawnEnded, EnemyAnimationEventType::Hit,
                                                    EnemyAnimationEventType::HitEnded,
                                                    EnemyAnimationEventType::PlaySpawnParticle,
                                                    EnemyAnimationEventType::PlayDeathParticle,
                                                    EnemyAnimationEventType::DropResourcesOnDeath}));
    // Events carry these numbers, so they must stay fixed even if the enum is rearranged. The
    // registration order above differs from them: the death particle comes before the drops there,
    // but has the higher number.
    EXPECT_EQ(static_cast<int>(EnemyAnimationEventType::DropResourcesOnDeath), 4);
    EXPECT_EQ(static_cast<int>(EnemyAnimationEventType::PlayDeathParticle), 5);

    EXPECT_TRUE(skeleton.IsPlayingSpawnAnimation());
    Raise(skeleton, EnemyAnimationEventType::SpawnEnded);
    Raise(skeleton, EnemyAnimationEventType::PlaySpawnParticle);
    Raise(skeleton, EnemyAnimationEventType::HitEnded);
    Raise(skeleton, EnemyAnimationEventType::PlayDeathParticle);
    Raise(skeleton, EnemyAnimationEventType::DropResourcesOnDeath);
    EXPECT_FALSE(skeleton.IsPlayingSpawnAnimation());
    EXPECT_EQ(skeleton.SpawnParticlePlays(), 1);
    EXPECT_EQ(skeleton.HitEndCount(), 1);
    EXPECT_EQ(skeleton.DeathParticlePlays(), 1);
    EXPECT_EQ(skeleton.customDrops, 1);
    EXPECT_EQ(skeleton.DropSpawns(), 0);  // the base step was overridden
}

TEST_F(SkeletonTest, TheBlowLandsOnlyWhenThePlayerIsStrictlyCloserThanOneUnit) {
    struct Case {
        Vector3 player;
        bool hit;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, false},
        {{0.0f, 1.0f, 0.0f}, false},  // straight above counts too
        {{0.99f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, 0.0f}, true},
    };
    auto& skeleton = Skeleton();
    // Away from the origin, so the distance has to be measured between the two characters, and the
    // hit position can be recognised as the skeleton's.
    skeleton.SetPosition({3.0f, 0.0f, 2.0f});
    auto& player = Player({});
    for (const auto& c : cases) {
        // Hits pile up over the cases, so each case looks at the growth and not at the total.
        const size_t before = player.Hits().size();
        player.SetPosition(skeleton.GetPosition() + c.player);
        Raise(skeleton, EnemyAnimationEventType::Hit);
        ASSERT_EQ(player.Hits().size() - before, c.hit ? 1u : 0u) << c.player.x << "," << c.player.y << "," << c.player.z;
        if (!c.hit) continue;
        const auto& hit = player.Hits().back();
        EXPECT_FLOAT_EQ(hit.source.damage, 10.0f);
        EXPECT_TRUE(hit.source.causer == &skeleton);
        EXPECT_EQ(hit.hitPosition, skeleton.GetPosition());
        EXPECT_TRUE(hit.flash);
    }
    // Two of the four cases land, at ten damage each, which takes the player from 100 to 80.
    EXPECT_FLOAT_EQ(player.health, 80.0f);
}

TEST_F(SkeletonTest, AwayFromHomeItOrdersTheWalkBackOnFramesOneElevenTwentyOne) {
    auto& skeleton = Skeleton();
    // Just outside the tolerance around home: 0.21 counts as away, while the 0.2 used in the next
    // test counts as home.
    skeleton.SetPosition({0.21f, 0.0f, 0.0f});
    const Quaternion facing = engine::LookRotation(Vector3(0.0f, 0.0f, -1.0f));
    skeleton.SetRotation(facing);
    E().CreateObject("driver").AddComponent<IdleDriver>().Drive(skeleton);

    std::vector<int64_t> orderFrames;
    int orders = 0;
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        // The order count is compared after each frame, so the list records the frame of every new
        // order. The first comes on the first update and the next ones ten frames apart, so 25
        // frames show three; a fourth would fall on frame 31.
        if (skeleton.GetNavigationAgent().DestinationOrders() != orders) {
            orders = skeleton.GetNavigationAgent().DestinationOrders();
            orderFrames.push_back(engine::Time::FrameCount());
        }
    }
    EXPECT_EQ(orderFrames, (std::vector<int64_t>{1, 11, 21}));
    EXPECT_EQ(skeleton.GetNavigationAgent().Destination(), Vector3(0.0f));
    // With no stopping distance the agent is sent all the way to the spawn position and not to
    // somewhere near it.
    EXPECT_EQ(skeleton.GetNavigationAgent().stoppingDistance, 0.0f);
    EXPECT_EQ(skeleton.GetRotation(), facing);  // no turning while away
}

TEST_F(SkeletonTest, AtHomeItTurnsTowardTheSpawnFacingByDeltaTimesFive) {
    auto& skeleton = Skeleton();
    skeleton.SetPosition({0.2f, 0.0f, 0.0f});
    const Quaternion facing = engine::LookRotation(Vector3(0.0f, 0.0f, -1.0f));
    skeleton.SetRotation(facing);
    E().CreateObject("driver").AddComponent<IdleDriver>().Drive(skeleton);

    Frames(1);
    // One frame of 1/60 second times five gives a blend factor of about 0.083, applied from the
    // current facing toward home.
    const Quaternion expected = engine::Slerp(facing, kHomeFacing, (1.0f / 60.0f) * 5.0f);
    EXPECT_NEAR(glm::dot(skeleton.GetRotation(), expected), 1.0f, 1e-5);
    EXPECT_EQ(skeleton.GetNavigationAgent().DestinationOrders(), 0);

    skeleton.SetRotation(facing);
    // A frame of 0.2 seconds times five gives a factor of exactly one, which completes the turn.
    E().Tick(0.2);  // factor 1: the spawn facing in one frame
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::abs(glm::dot(skeleton.GetRotation(), kHomeFacing)), 1.0f, 1e-6);
}
