#include "gameplay/enemy_spawn_point.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/characters/enemy_catalogue.h"
#include "platform/template/characters/player_behavior.h"
#include "platform/template/tween/tween.h"

namespace {
constexpr int kCheckEveryFrames = 10;
constexpr int kGizmoPoints = 50;
constexpr float kGizmoHeight = 1.0f;
}  // namespace

void EnemySpawnPoint::OnCreate() {
    // Waits for its ground to open.
    SetEnabled(false);
    spawnCounter = 0;
}

// The frame's gates, cheap and inline: a point whose enemy lives waits with a spawn time that
// never comes, and the rest look only every tenth frame.
void EnemySpawnPoint::OnUpdate() {
    if (!shouldRespawnAfterDeath && spawnCounter > 0) return;
    if (static_cast<float>(engine::Time::GameTime()) < spawnAllowedTime) return;
    if (engine::Time::FrameCount() % kCheckEveryFrames != 0) return;
    SpawnCheck();
}

bool EnemySpawnPoint::HasLiveEnemy() const {
    // An unloaded enemy is back in the catalogue's pool; it is no longer this point's to watch,
    // even once another point has spawned it again. The point's enemy is the one it listens to.
    return enemy && enemyDied.IsConnected() && enemy->GetSceneObject().ActiveInHierarchy() && !enemy->IsDead();
}

void EnemySpawnPoint::SpawnCheck() {
    if (HasLiveEnemy()) return;

    const auto& player = tmpl::PlayerBehavior::Current();
    if (!player) return;
    if (!(engine::Distance(GetTransform().position, player->GetPosition()) < playerDetectionRadius)) return;

    if (!spawnPoint) {
        // Checked before taking an enemy, so that none is taken and left standing nowhere.
        if (!missingSpawnPointReported) {
            engine::Log::Error("EnemySpawnPoint '" + GetName() + "' has no spawn point; it spawns nothing.", this);
            missingSpawnPointReported = true;
        }
        return;
    }
    enemy = tmpl::EnemyCatalogue::Get().GetEnemy(enemyType);
    if (!enemy) return;  // the catalogue has logged it

    enemy->Spawn(spawnPoint->GetTransform());
    enemyDied = enemy->OnDied().Connect(engine::Event<tmpl::BaseEnemyBehavior&>::Handler::Bind<&EnemySpawnPoint::OnEnemyDied>(this));
    spawnAllowedTime = std::numeric_limits<float>::max();
    ++spawnCounter;
    if (spawnSound) tmpl::SoundPlayer::PlaySound(spawnSound, 0.7f, 1.0f, 0.0f);
}

void EnemySpawnPoint::OnEnemyDied(tmpl::BaseEnemyBehavior& died) {
    // Pooled enemies are spawned again by other points: a handler left on one would hear
    // deaths this point has nothing to do with.
    enemyDied.Disconnect();
    if (enemy.Raw() != &died) return;

    enemy = {};
    spawnAllowedTime = static_cast<float>(engine::Time::GameTime()) + respawnDuration;
}

void EnemySpawnPoint::OnGroundOpen(bool immediately) {
    if (!immediately) {
        GetTransform().localScale = engine::Vector3(0.0f);
        tmpl::Tween::Scale(GetSceneObject(), 1.0f, 0.3f, 0.0f, false)->SetEasing(tmpl::Ease::Type::BounceOut);
    }
    GetSceneObject().SetActive(true);
    SetEnabled(true);
}

void EnemySpawnPoint::OnGroundHidden(bool /*immediately*/) { GetSceneObject().SetActive(false); }

void EnemySpawnPoint::OnDestroy() { enemyDied.Disconnect(); }

void EnemySpawnPoint::OnWorldUnloaded() {
    if (!HasLiveEnemy()) return;
    enemy->Unload();
    // The enemy is back in the pool, where another point may take it: it is no longer this
    // point's (the reference stays, as a record of the last one spawned).
    enemyDied.Disconnect();
    rearmOnLoad = true;
}

void EnemySpawnPoint::OnWorldLoaded() {
    // A point whose enemy went with the unload spawns again after the usual wait.
    if (!std::exchange(rearmOnLoad, false)) return;
    spawnAllowedTime = static_cast<float>(engine::Time::GameTime()) + respawnDuration;
}

std::vector<engine::Vector3> EnemySpawnPoint::GizmoPoints() const {
    const engine::Vector3 centre = GetTransform().position + engine::Vector3(0.0f, kGizmoHeight, 0.0f);
    std::vector<engine::Vector3> points;
    points.reserve(kGizmoPoints);
    const float step = 2.0f * std::numbers::pi_v<float> / kGizmoPoints;  // 7.2 degrees
    for (int i = 0; i < kGizmoPoints; ++i) {
        const float angle = step * static_cast<float>(i);
        points.push_back(centre + engine::Vector3(std::cos(angle), 0.0f, std::sin(angle)) * playerDetectionRadius);
    }
    return points;
}
