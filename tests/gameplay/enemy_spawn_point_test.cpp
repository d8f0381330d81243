/*
 * Drives enemy spawn points through opening, spawning, the enemy's death, respawning, world unload
 * and destruction, using a catalogue, a player and stepped frames. Points look for the player on
 * frames whose number is a multiple of ten, which is why the tests step in tens and why RunUntil
 * exists for moments that are not aligned. A point ties itself to its enemy through a death
 * handler and an allowed time, and those two are what the assertions read most. Enemies come from
 * a pool shared through the catalogue, so one enemy object can belong to different points in turn,
 * and several tests depend on that order of hand-over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "gameplay/enemy_spawn_point.h"
#include "gameplay/skeleton_enemy_behavior.h"
#include "platform/engine/time.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/characters/enemy_catalogue.h"
#include "platform/template/characters/player_behavior.h"
#include "platform/template/tween/ease.h"
#include "platform/template/tween/tween_runner.h"
#include "platform/template/world/world_behavior.h"
#include "support/engine_fixture.h"

using engine::Vector3;

class EnemySpawnPointTest : public EngineTest {
protected:
    EnemySpawnPointTest() {
        // The tests set no enemy type on their points, so a point's default type has to be the one
        // registered here.
        tmpl::EnemyCatalogue::Get().Register(
            tmpl::EnemyType::Skeleton, [](engine::SceneObject& root) { root.AddComponent<SkeletonEnemyBehavior>(); },
            "Skeleton");
        player = &E().CreateObject("player").AddComponent<tmpl::PlayerBehavior>();
        // Five units from the origin, where Point places things by default. That is inside the
        // default radius of ten, so a point opened there spawns without the player being moved.
        player->SetPosition({0.0f, 0.0f, 5.0f});
    }

    // A point at `at`, as the scene builds it: fields set before it is created.
    EnemySpawnPoint& Point(Vector3 at = Vector3(0.0f), const char* name = "point") {
        auto& object = E().CreateObject(name);
        object.SetActive(false);
        object.GetTransform().position = at;
        auto& standHere = E().CreateObject(std::string(name) + " stand", &object);
        // The stand is offset by one unit and turned toward +x, so an enemy placed at the point
        // itself instead of at the stand shows up in the position and rotation checks.
        standHere.GetTransform().position = at + Vector3(1.0f, 0.0f, 0.0f);
        standHere.GetTransform().rotation = engine::LookRotation(Vector3(1.0f, 0.0f, 0.0f));
        auto& point = object.AddComponent<EnemySpawnPoint>();
        point.spawnPoint = engine::Ref<engine::SceneObject>(&standHere);
        object.SetActive(true);
        return point;
    }
    // Runs frames until `done` holds, at most `limit`; the number run.
    int RunUntil(const std::function<bool()>& done, int limit = 2000) {
        // The condition is tested before each frame, so one that already holds costs no frames.
        // Reaching the limit is not a failure in itself; callers check the outcome afterwards. The
        // default of 2000 frames is about 33 seconds at 60 frames a second, well over the
        // ten-second respawn wait.
        int n = 0;
        while (!done() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    // Narrowed to float because the point keeps its allowed time as a float, and the two are
    // compared directly.
    static float Now() { return static_cast<float>(engine::Time::GameTime()); }

    tmpl::PlayerBehavior* player = nullptr;
};

TEST_F(EnemySpawnPointTest, APointWhoseGroundNeverOpensNeverSpawns) {
    auto& point = Point();
    EXPECT_FALSE(point.IsActive());
    EXPECT_EQ(point.InitialisationOrder(), 100);
    // Five seconds are 300 frames and so thirty check frames, with the player well in range; the
    // closed ground is what holds the spawn back.
    Advance(5.0);
    EXPECT_EQ(point.SpawnCounter(), 0);
    EXPECT_FALSE(point.Enemy());
}

TEST_F(EnemySpawnPointTest, OpeningGrowsThePointInAndSpawnsOnTheFirstTenthFrameWithThePlayerNear) {
    auto& point = Point();
    point.spawnSound = tmpl::MakeAudioClip("SkeletonRise");
    point.OnGroundOpen(false);
    EXPECT_TRUE(point.IsActive());
    // The scale drops to zero in the call itself, before any frame runs, so the point is not seen
    // at full size first.
    EXPECT_EQ(point.GetTransform().localScale, Vector3(0.0f));

    Frames(9);
    EXPECT_EQ(point.SpawnCounter(), 0);
    Frames(1);  // frame 10
    ASSERT_EQ(point.SpawnCounter(), 1);
    const auto enemy = point.Enemy();
    ASSERT_TRUE(enemy);
    EXPECT_EQ(enemy->GetPosition(), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(enemy->SpawnTransform().rotation, engine::LookRotation(Vector3(1.0f, 0.0f, 0.0f)));
    // While an enemy lives the allowed time is the largest float, a time the clock does not reach,
    // so the time test alone already rules out a second spawn.
    EXPECT_EQ(point.SpawnAllowedTime(), std::numeric_limits<float>::max());
    ASSERT_EQ(tmpl::SoundPlayer::History().size(), 1u);
    const auto& sound = tmpl::SoundPlayer::History()[0];
    EXPECT_EQ(sound.clip, "SkeletonRise");
    EXPECT_FLOAT_EQ(sound.volume, 0.7f);
    EXPECT_FLOAT_EQ(sound.pitch, 1.0f);
    EXPECT_FLOAT_EQ(sound.minDelay, 0.0f);

    // 10 frames into the 0.3-second bounce-out grow.
    EXPECT_NEAR(point.GetTransform().localScale.x, tmpl::Ease::Interpolate(tmpl::Ease::Type::BounceOut, 10.0f / 18.0f),
                1e-4);
    Frames(8);
    EXPECT_EQ(point.GetTransform().localScale, Vector3(1.0f));
}

TEST_F(EnemySpawnPointTest, OpeningImmediatelyKeepsTheScaleAndStartsNoTween) {
    auto& point = Point();
    // A half scale is neither the start nor the end of the grow tween, so either kind of write to
    // the scale would be noticed.
    point.GetTransform().localScale = Vector3(0.5f);
    point.OnGroundOpen(true);
    EXPECT_EQ(tmpl::TweenRunner::Get().ActiveCount(), 0u);
    // Thirty frames hold three checks, at 10, 20 and 30, and still give one spawn, because the
    // first enemy is alive for the later two.
    Frames(30);
    EXPECT_EQ(point.GetTransform().localScale, Vector3(0.5f));
    EXPECT_EQ(point.SpawnCounter(), 1);
}

TEST_F(EnemySpawnPointTest, ThePlayerMustBeStrictlyInsideTheDetectionRadius) {
    struct Case {
        Vector3 player;
        bool spawns;
    };
    const Case cases[] = {
        {{10.0f, 0.0f, 0.0f}, false},
        {{6.0f, 8.0f, 0.0f}, false},  // three-dimensional: also exactly 10
        {{9.99f, 0.0f, 0.0f}, true},
        {{0.0f, 0.0f, 0.0f}, true},
    };
    int i = 0;
    for (const auto& c : cases) {
        // The temporary string lives until the end of this whole statement, so the pointer from
        // c_str stays valid during the call to Point.
        auto& point = Point(Vector3(0.0f), ("point " + std::to_string(i++)).c_str());
        player->SetPosition(c.player);
        point.OnGroundOpen(true);
        // Ten frames in a row contain exactly one multiple of ten wherever the count starts, so
        // each case gets one check even though the extra frame below shifts the count.
        Frames(10);
        EXPECT_EQ(point.SpawnCounter(), c.spawns ? 1 : 0) << c.player.x << "," << c.player.y;
        // Both objects go before the next case, so an earlier point or enemy cannot affect it. The
        // point can still be read on the next line because the removal is carried out by the frame
        // that follows.
        E().Destroy(point.GetSceneObject());
        if (point.Enemy()) E().Destroy(point.Enemy()->GetSceneObject());
        Frames(1);
    }
}

TEST_F(EnemySpawnPointTest, AfterADeathItSpawnsAgainNoSoonerThanTheRespawnDurationAndOnlyWithThePlayerNear) {
    auto& point = Point();
    point.OnGroundOpen(true);
    Frames(10);
    ASSERT_TRUE(point.Enemy());
    Frames(7);  // die between checks
    point.Enemy()->Die();
    const float diedAt = Now();
    EXPECT_FALSE(point.Enemy());
    // The wait runs from the moment of death, here frame 17, and not from the next check at frame
    // 20.
    EXPECT_FLOAT_EQ(point.SpawnAllowedTime(), diedAt + 10.0f);

    player->SetPosition({0.0f, 0.0f, 30.0f});
    Advance(11.0);
    EXPECT_EQ(point.SpawnCounter(), 1);  // allowed by now, but the player is away

    player->SetPosition({0.0f, 0.0f, 9.0f});
    const int frames = RunUntil([&] { return point.SpawnCounter() == 2; });
    // The wait is already over, so the first check with the player in range spawns, and a check is
    // at most ten frames away.
    EXPECT_LE(frames, 10);
    EXPECT_TRUE(point.Enemy());
}

TEST_F(EnemySpawnPointTest, TheRespawnComesOnTheFirstCheckAtOrAfterTheAllowedTime) {
    auto& point = Point();
    point.OnGroundOpen(true);
    Frames(10);
    point.Enemy()->Die();
    const float allowed = point.SpawnAllowedTime();
    RunUntil([&] { return point.SpawnCounter() == 2; });
    EXPECT_GE(Now(), allowed);
    // The enemy dies on frame 10, so ten seconds later is frame 610, itself a check frame. Float
    // rounding may let that check pass or leave it to frame 620; the upper bound of one check
    // interval plus a small margin accepts both.
    EXPECT_LT(Now(), allowed + 10.0f / 60.0f + 1e-4f);
    EXPECT_EQ(engine::Time::FrameCount() % 10, 0);
}

TEST_F(EnemySpawnPointTest, WithoutRespawnAKilledEnemyIsNeverReplaced) {
    auto& point = Point();
    point.shouldRespawnAfterDeath = false;
    point.OnGroundOpen(true);
    Frames(10);
    point.Enemy()->Die();
    // Three times the default respawn wait, with the player still in range, so a respawn that was
    // merely late would be caught.
    Advance(30.0);
    EXPECT_EQ(point.SpawnCounter(), 1);
    EXPECT_FALSE(point.Enemy());
}

TEST_F(EnemySpawnPointTest, WhileItsEnemyLivesThePointNeverSpawnsAnother) {
    auto& point = Point();
    point.OnGroundOpen(true);
    Frames(10);
    const auto first = point.Enemy();
    // The player leaves and re-enters the radius twice, staying longer than the respawn wait each
    // time, so neither re-entry nor elapsed time may cause a spawn.
    for (float z : {30.0f, 0.5f, 12.0f, 2.0f}) {
        player->SetPosition({0.0f, 0.0f, z});
        Advance(15.0);
    }
    EXPECT_EQ(point.SpawnCounter(), 1);
    EXPECT_TRUE(point.Enemy() == first);
    EXPECT_EQ(tmpl::EnemyCatalogue::Get().CreatedCount(tmpl::EnemyType::Skeleton), 1);
}

TEST_F(EnemySpawnPointTest, AReusedEnemysDeathDoesNotReachAPointThatNoLongerOwnsIt) {
    auto& a = Point(Vector3(0.0f), "a");
    auto& b = Point(Vector3(0.0f, 0.0f, 4.0f), "b");
    // A short wait lets b respawn within the last stretch of the test, while a keeps its default
    // of ten seconds.
    b.respawnDuration = 1.0f;
    a.OnGroundOpen(true);
    Frames(10);
    auto first = a.Enemy();
    first->Die();
    Advance(first->corpseDuration);  // back in the pool

    b.OnGroundOpen(true);  // b takes the same enemy object from the pool
    // The order matters: b has to spawn before a's ten-second wait ends, or a could take its old
    // enemy back from the pool and the two points would not share one.
    RunUntil([&] { return b.SpawnCounter() == 1; });
    ASSERT_TRUE(b.Enemy() == first);

    RunUntil([&] { return a.SpawnCounter() == 2; });  // a's own respawn: a new enemy
    const auto second = a.Enemy();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second == first);

    // This enemy was a's first and is now b's. Had a kept its old death handler, it would drop its
    // second enemy and start a new wait here.
    first->Die();  // b's enemy dies
    EXPECT_TRUE(a.Enemy() == second);
    EXPECT_EQ(a.SpawnAllowedTime(), std::numeric_limits<float>::max());
    EXPECT_FALSE(b.Enemy());
    // Twenty seconds cover both waits: b, which lost its enemy, spawns again, and a, whose enemy
    // lives, stays at two.
    Advance(20.0);
    EXPECT_EQ(a.SpawnCounter(), 2);
    EXPECT_TRUE(a.Enemy() == second);
    EXPECT_EQ(b.SpawnCounter(), 2);
}

TEST_F(EnemySpawnPointTest, UnloadingTheWorldRemovesTheLiveEnemyAndKeepsTheReference) {
    auto& world = E().CreateObject("world").AddComponent<tmpl::WorldBehavior>();
    auto& point = Point();
    // Parented first, so the point is already below the world when Init runs and is linked to it
    // afterwards.
    point.GetSceneObject().SetParent(&world.GetSceneObject());
    world.Init();
    EXPECT_TRUE(point.LinkedWorldBehavior() == &world);

    world.Unload();  // no enemy yet: nothing happens
    point.OnGroundOpen(true);
    Frames(10);
    const auto enemy = point.Enemy();
    world.Unload();
    EXPECT_FALSE(enemy->GetSceneObject().ActiveSelf());
    // One unload, not two: the earlier call came before the enemy existed, and it did not stop the
    // point from spawning later.
    EXPECT_EQ(enemy->UnloadCount(), 1);
    EXPECT_TRUE(point.Enemy() == enemy);
}

TEST_F(EnemySpawnPointTest, HiddenGroundStopsTheChecksAndLeavesTheEnemy) {
    auto& point = Point();
    point.OnGroundOpen(true);
    Frames(10);
    const auto enemy = point.Enemy();
    enemy->Die();
    // Hiding deactivates the point's object, so its checks stop running. The twenty seconds below
    // are twice the respawn wait that the death has just started.
    point.OnGroundHidden(false);
    EXPECT_FALSE(point.GetSceneObject().ActiveSelf());
    Advance(20.0);
    EXPECT_EQ(point.SpawnCounter(), 1);
}

TEST_F(EnemySpawnPointTest, APointWithoutASpawnTransformSaysSoOnceAndTakesNoEnemy) {
    auto& point = Point();
    point.spawnPoint = {};
    point.OnGroundOpen(true);
    // Two seconds hold twelve checks, yet the message is logged once. The created count of zero
    // shows that the missing transform is noticed before an enemy is made.
    Advance(2.0);
    EXPECT_EQ(point.SpawnCounter(), 0);
    EXPECT_EQ(tmpl::EnemyCatalogue::Get().CreatedCount(tmpl::EnemyType::Skeleton), 0);
    EXPECT_EQ(logs->Count("EnemySpawnPoint 'point' has no spawn point; it spawns nothing."), 1u);
}

TEST_F(EnemySpawnPointTest, TheGizmoIsACircleOfFiftyPointsOneUnitUp) {
    auto& point = Point(Vector3(2.0f, 0.0f, 3.0f));
    point.playerDetectionRadius = 4.0f;
    const auto points = point.GizmoPoints();
    ASSERT_EQ(points.size(), 50u);
    const Vector3 centre(2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(glm::length(points[0] - (centre + Vector3(4.0f, 0.0f, 0.0f))), 0.0f, 1e-5);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].y, 1.0f, 1e-6);
        EXPECT_NEAR(glm::length(points[i] - centre), 4.0f, 1e-5);
        // Both vectors have length four, so dividing the dot product by 16 gives the cosine of the
        // angle between neighbours. Fifty equal steps make 360 / 50 = 7.2 degrees, and the modulo
        // also checks the step from the last point back to the first.
        const Vector3 a = points[i] - centre;
        const Vector3 b = points[(i + 1) % points.size()] - centre;
        EXPECT_NEAR(std::acos(glm::dot(a, b) / 16.0f) * 180.0f / 3.14159265f, 7.2f, 1e-2);
    }
    EXPECT_EQ(EnemySpawnPoint::GizmoColor(), (engine::Color{1.0f, 0.0f, 0.0f, 1.0f}));
}

// A point's death handler ends with the point and with the unload that takes its enemy; a
// reloaded world re-arms its points.
TEST_F(EnemySpawnPointTest, APointListensToItsEnemyOnlyWhileItIsAliveAndOwnsIt) {
    {
        SCOPED_TRACE("the point is destroyed, then its enemy dies");
        auto& point = Point(Vector3(0.0f), "gone");
        point.OnGroundOpen(true);
        Frames(10);
        const auto enemy = point.Enemy();
        ASSERT_TRUE(enemy);
        E().Destroy(point.GetSceneObject());
        Frames(1);  // freed
        enemy->Die();  // under ASan: no call into the freed point
        EXPECT_TRUE(enemy->IsDead());
        // Runs out the corpse time, so the enemy is back in the pool before the next block starts.
        Advance(enemy->corpseDuration);
    }
    {
        SCOPED_TRACE("the world unloads, another point takes the enemy, it dies there");
        auto& world = E().CreateObject("world").AddComponent<tmpl::WorldBehavior>();
        auto& a = Point(Vector3(0.0f), "a");
        a.GetSceneObject().SetParent(&world.GetSceneObject());
        world.Init();
        a.OnGroundOpen(true);
        // Earlier blocks leave the frame count at no fixed offset from a multiple of ten, so this
        // waits for the spawn and does not count frames.
        RunUntil([&] { return a.SpawnCounter() == 1; });
        const auto enemy = a.Enemy();
        world.Unload();
        EXPECT_TRUE(a.Enemy() == enemy);  // kept, no longer watched

        auto& b = Point(Vector3(0.0f, 0.0f, 4.0f), "b");
        b.OnGroundOpen(true);
        RunUntil([&] { return b.SpawnCounter() == 1; });
        ASSERT_TRUE(b.Enemy() == enemy) << "the pool hands out the unloaded enemy again";
        // Longer than a's ten-second wait and with the player in range, so a would have spawned by
        // now if unloading had started a respawn.
        Advance(15.0);
        EXPECT_EQ(a.SpawnCounter(), 1) << "an unloaded world's point waits for its world";
        EXPECT_EQ(a.SpawnAllowedTime(), std::numeric_limits<float>::max());

        enemy->Die();
        EXPECT_FALSE(b.Enemy());
        EXPECT_EQ(a.SpawnAllowedTime(), std::numeric_limits<float>::max()) << "b's enemy's death is not a's";

        SCOPED_TRACE("the world loads again");
        world.Load();
        const float loadedAt = Now();
        // Loading starts a full respawn wait from the moment of the load, replacing the
        // largest-float value that kept the point idle while its world was unloaded.
        EXPECT_FLOAT_EQ(a.SpawnAllowedTime(), loadedAt + a.respawnDuration);
        RunUntil([&] { return a.SpawnCounter() == 2; });
        ASSERT_EQ(a.SpawnCounter(), 2);
        EXPECT_GE(Now(), loadedAt + a.respawnDuration);
        const auto respawned = a.Enemy();
        ASSERT_TRUE(respawned);
        E().Destroy(world.GetSceneObject());  // a goes with its world
        E().Destroy(b.GetSceneObject());
        Frames(1);
        // Both handlers have to be gone by now: a's went with its world, b's with its own object.
        respawned->Die();  // the pooled enemy outlives both points
    }
}
