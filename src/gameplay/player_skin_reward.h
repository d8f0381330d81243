#pragma once
// A reward that hands the player a skin and puts it on. When asked to, it hides its own object
// as soon as its skin is unlocked, by any path, while it is enabled.

#include <string>

#include "platform/engine/connection.h"
#include "gameplay/player_skin_data.h"
#include "platform/template/rewards/reward.h"

class PlayerSkinReward : public tmpl::Reward {
public:
    // Set in the scene.
    std::string skinID;
    bool disableIfSkinIsUnlocked = false;

    void ApplyReward() override;
    bool CheckDisableState() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnSkinUnlocked(const PlayerSkinData& data);
    engine::Connection skinUnlocked;  // while enabled; ends with this component
};
