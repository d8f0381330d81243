#pragma once
// The player's side of a fight: a swing each second at the nearest enemy within reach, and
// health that slowly comes back.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/template/characters/player_behavior.h"

namespace tmpl {
class BaseEnemyBehavior;
}  // namespace tmpl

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
    // The live, risen enemy nearest to `at` within reach, if any; a swing's look (its own
    // function, so that the frames that wait for the next swing stay short).
    [[gnu::noinline]] tmpl::BaseEnemyBehavior* NearestInReach(engine::Vector3 at) const;

    engine::Ref<tmpl::PlayerBehavior> player;
    double nextSwingAt = 0.0;
    int swings = 0;
    int kills = 0;
};

}  // namespace gamesim
