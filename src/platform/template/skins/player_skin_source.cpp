/*
 * Hands out the one shared instance kept by the engine's class state.
 */
#include "platform/template/skins/player_skin_source.h"

#include "platform/engine/class_state.h"

namespace tmpl {

PlayerSkinSource& PlayerSkinSource::Current() { return engine::ClassState<PlayerSkinSource>::Get(); }

}  // namespace tmpl
