#pragma once
// One card of the skins list: a locked skin is unlocked (and put on) by a rewarded ad, an
// owned one is put on after an interstitial, and the worn one shows the selected marker.
// Every change refreshes every active card.

#include <string>

#include "gameplay/player_skins_controller.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"

class SkinUnlockStore : public engine::Component {
public:
    // Set in the scene.
    std::string skinID;
    engine::Ref<engine::Image> selectImage;
    engine::Ref<engine::Button> unlockButton;
    engine::Ref<engine::Button> selectButton;
    engine::Ref<engine::TextLabel> selectedText;

    // Shows the card's state by which of its elements are active: the unlock button while
    // locked, the select button while owned and not worn, the marker and label while worn.
    void UpdateUI();
    static void UpdateUIAll();

    // Looked up at start; none when the skins controller has no skin with this card's id.
    const PlayerSkinsController::SkinRef& SkinData() const { return skinData; }

protected:
    void OnEnable() override;
    void OnStart() override;

private:
    PlayerSkinsController::SkinRef skinData;
};
