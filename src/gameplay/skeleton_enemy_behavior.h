#pragma once
// The skeleton, the game's melee enemy: what each of its animation events does, and how its
// blow damages the player.

#include "platform/template/characters/base_enemy_behavior.h"

class SkeletonEnemyBehavior : public tmpl::BaseEnemyBehavior {
public:
    // The blow lands: the player takes it when strictly closer than this.
    static constexpr float HitDistance = 1.0f;
    static constexpr float HitDamage = 10.0f;

    // On the Hit animation event.
    void OnHit();

protected:
    void OnCreate() override;
};
