/*
 * A card keeps no locked or worn state of its own: UpdateUI works it out from the stored unlock
 * flag and the controller's active skin. Ad callbacks change the controller first and then refresh
 * the cards together, since putting one skin on takes the marker off another.
 */
#include "ui/skin_unlock_store.h"

#include "ads/core/ads_utility.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace {
void SetVisible(engine::Component* element, bool visible) {
    if (element) element->GetSceneObject().SetActive(visible);
}
}  // namespace

// Does nothing until OnStart has found the skin; on later enables it picks up changes made while
// the card was inactive.
void SkinUnlockStore::OnEnable() { UpdateUI(); }

void SkinUnlockStore::OnStart() {
    skinData = PlayerSkinsController::GetSkinData(skinID);
    if (!skinData) {
        engine::Log::Error("Không tìm thấy skin có ID: " + skinID, this);
        return;  // the buttons stay unwired
    }
    UpdateUIAll();

    // The ad answers may come after this card is gone (a scene load during the ad), so the
    // actions hold the id, not the card.
    if (unlockButton) {
        unlockButton->AddClickListener([id = skinID] {
            AdsUtility::ShowRewardedAds("unlock_skin", [id] {
                // Unlock, select, then refresh: UpdateUIAll has to see both changes.
                PlayerSkinsController::UnlockSkin(id, true);
                PlayerSkinsController::SelectSkin(id);
                UpdateUIAll();
            });
        });
    }
    if (selectButton) {
        selectButton->AddClickListener([id = skinID] {
            AdsUtility::ShowInterstitialAds("select_skin", [id] {
                PlayerSkinsController::SelectSkin(id);
                UpdateUIAll();
            });
        });
    }
}

void SkinUnlockStore::UpdateUI() {
    if (!skinData) return;
    // A key never written reads as 0, so the skin counts as locked.
    const bool unlocked = engine::Prefs::GetInt(skinData->GetUnlockKey(), 0) == 1;
    const PlayerSkinsController::SkinRef worn = PlayerSkinsController::GetActiveSkin();
    const bool isWorn = worn && worn->ID() == skinID;

    SetVisible(unlockButton.Get(), !unlocked);
    // An owned skin shows this button only while another, or none, is worn.
    SetVisible(selectButton.Get(), unlocked && !isWorn);
    SetVisible(selectImage.Get(), isWorn);
    SetVisible(selectedText.Get(), isWorn);
}

void SkinUnlockStore::UpdateUIAll() {
    for (const auto& card : engine::Engine::Current().FindAll<SkinUnlockStore>()) {
        if (card) card->UpdateUI();
    }
}
