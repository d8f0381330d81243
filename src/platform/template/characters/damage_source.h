#pragma once
// A blow: how much damage it does and the character that dealt it.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace tmpl {

struct DamageSource {
    float damage = 0.0f;
    engine::Ref<engine::Component> causer;
};

}  // namespace tmpl
