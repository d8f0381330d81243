/*
 * Listens to a volume's exit event from creation to destruction and passes each exit by a
 * character on to AdsUtility as a request for the collapsible banner.
 */
#include "ads/core/collapsible_banner_trigger.h"

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"
#include "platform/template/world/physics_layers.h"

namespace {
using ExitHandler = engine::Event<engine::SceneObject&>::Handler;
}

void CollapsibleBannerTrigger::OnCreate() {
    if (!volume) {
        engine::TriggerVolume* own = GetSceneObject().GetComponent<engine::TriggerVolume>();
        volume =
            engine::Ref<engine::TriggerVolume>(own ? own : &GetSceneObject().AddComponent<engine::TriggerVolume>());
    }
    triggerExit = volume->onExit.Connect(ExitHandler::Bind<&CollapsibleBannerTrigger::OnTriggerExit>(this));
}

// The handler is bound to this object, and an editor-set volume may outlive it, so the link is cut
// here.
void CollapsibleBannerTrigger::OnDestroy() { triggerExit.Disconnect(); }

void CollapsibleBannerTrigger::OnTriggerExit(engine::SceneObject& other) {
    if (other.GetLayer() != tmpl::PhysicsLayers::Character) return;
    AdsUtility::ShowCollapsibleBanner();
    engine::Log::Warning("SHOW COLLAPSIBLE BANNER");
}
