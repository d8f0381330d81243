#pragma once
// The upgrades page. Closing it goes through the "upgrade_close" interstitial.

#include "platform/engine/object.h"
#include "platform/engine/ui/button.h"
#include "platform/template/pages/page.h"

class UIUpgrades : public tmpl::Page {
public:
    // Set in the scene.
    engine::Ref<engine::Button> closeButton;

    void OnCloseButtonClicked();

protected:
    void OnCreate() override;

private:
    static void OnCloseAdClosed();
};
