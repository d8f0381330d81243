#pragma once
// The skins asset: every skin the player can wear, the first being the one a new player gets,
// and what the player code needs to dress its character in any of them.

#include <memory>
#include <vector>

#include "gameplay/player_skin_data.h"
#include "platform/engine/engine.h"
#include "platform/template/skins/animator_controller.h"

class PlayerSkinsDatabase {
public:
    // Set in the editor.
    std::vector<PlayerSkinData> skins;
    engine::Prefab characterTemplate;
    std::shared_ptr<const tmpl::AnimatorController> defaultAnimator;

    const std::vector<PlayerSkinData>& Skins() const { return skins; }
    const engine::Prefab& CharacterTemplate() const { return characterTemplate; }
    const std::shared_ptr<const tmpl::AnimatorController>& DefaultAnimator() const { return defaultAnimator; }
};
