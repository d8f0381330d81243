#pragma once
// The player's side of a fight: a swing each second at the nearest enemy within reach, and
// health that slowly comes back.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/template/characters/player_behavior.h"

namespace gamesim {

class ScenePlayerCombat : public engine::Component {
public:
    static constexpr float kSwingSeconds = 1.0f;
    static constexpr float kReach = 1.5f;
    static constexpr float kDamage = 15.0f;
    static constexpr float kHealthPerSecond = 2.0f;

    int Swings() const { return swings; }
    int Kills() const { return kills; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    engine::Ref<tmpl::PlayerBehavior> player;
    double nextSwingAt = 0.0;
    int swings = 0;
    int kills = 0;
};

}  // namespace gamesim
