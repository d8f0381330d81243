#pragma once
// Where the template's player gets the model it wears. The game's skins system installs
// itself here at its initialisation: the model of the skin worn now, and a notice for every
// selection. Class-level, one per run.

#include <functional>

#include "platform/engine/engine.h"
#include "platform/engine/event.h"

namespace tmpl {

struct PlayerSkinSource {
    // The worn skin's model; empty until the skins system is initialised.
    std::function<engine::Prefab()> activeSkinModel;
    // Raised with the model of every skin put on.
    engine::Event<const engine::Prefab&> skinSelected;

    static PlayerSkinSource& Current();
};

}  // namespace tmpl
