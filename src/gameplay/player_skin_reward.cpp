#include "gameplay/player_skin_reward.h"

#include "gameplay/player_skins_controller.h"
#include "platform/engine/scene_object.h"

void PlayerSkinReward::OnEnable() {
    PlayerSkinsController::SkinUnlocked().Subscribe(
        PlayerSkinsController::SkinCallback::Bind<&PlayerSkinReward::OnSkinUnlocked>(this));
}

void PlayerSkinReward::OnDisable() {
    PlayerSkinsController::SkinUnlocked().Unsubscribe(
        PlayerSkinsController::SkinCallback::Bind<&PlayerSkinReward::OnSkinUnlocked>(this));
}

void PlayerSkinReward::ApplyReward() { PlayerSkinsController::UnlockSkin(skinID, true); }

bool PlayerSkinReward::CheckDisableState() {
    return disableIfSkinIsUnlocked && PlayerSkinsController::IsSkinUnlocked(skinID);
}

void PlayerSkinReward::OnSkinUnlocked(const PlayerSkinData& data) {
    if (disableIfSkinIsUnlocked && data.id == skinID) GetSceneObject().SetActive(false);
}
