/*
 * Unlocks and selects its skin through the class-level controller, and listens for unlocks only
 * between OnEnable and OnDisable.
 */
#include "gameplay/player_skin_reward.h"

#include "gameplay/player_skins_controller.h"
#include "platform/engine/scene_object.h"

void PlayerSkinReward::OnEnable() {
    skinUnlocked = PlayerSkinsController::SkinUnlocked().Connect(
        PlayerSkinsController::SkinCallback::Bind<&PlayerSkinReward::OnSkinUnlocked>(this));
}

void PlayerSkinReward::OnDisable() { skinUnlocked.Disconnect(); }

// For a skin already unlocked, UnlockSkin returns early, so the skin is not put on either.
void PlayerSkinReward::ApplyReward() { PlayerSkinsController::UnlockSkin(skinID, true); }

bool PlayerSkinReward::CheckDisableState() {
    return disableIfSkinIsUnlocked && PlayerSkinsController::IsSkinUnlocked(skinID);
}

void PlayerSkinReward::OnSkinUnlocked(const PlayerSkinData& data) {
    if (disableIfSkinIsUnlocked && data.id == skinID) GetSceneObject().SetActive(false);
}
