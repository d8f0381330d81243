#pragma once
// The panel shown at a locked chest: watching a rewarded ad ("chest_unlock") unlocks it.

#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/chests/chest.h"
#include "platform/template/pages/popup.h"

class UIChestPanel : public tmpl::Popup {
public:
    // Set in the scene; the chest is the one the panel was opened for.
    engine::Ref<engine::Button> adButton;
    engine::Ref<tmpl::Chest> chest;

    void OnAdButtonClicked();

protected:
    void OnCreate() override;

private:
    void OnChestAdRewarded();
};
