#pragma once
// A trigger placed in the world: when a character walks out of it, the collapsible banner is
// asked for. Objects on other layers, and entering it, change nothing.

#include "platform/engine/connection.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/trigger_volume.h"

class CollapsibleBannerTrigger : public engine::Component {
public:
    // Editor-set; without one, the volume on this object is used (added when missing).
    engine::Ref<engine::TriggerVolume> volume;

    void OnTriggerExit(engine::SceneObject& other);

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    engine::Connection triggerExit;  // to the volume; ends with this component
};
