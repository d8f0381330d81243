#include "platform/template/characters/player_behavior.h"

#include <algorithm>

#include "platform/engine/class_state.h"

namespace tmpl {

namespace {
struct CurrentPlayer {
    engine::Ref<PlayerBehavior> player;
};
}  // namespace

engine::Ref<PlayerBehavior> PlayerBehavior::Current() { return engine::ClassState<CurrentPlayer>::Get().player; }

void PlayerBehavior::OnCreate() { engine::ClassState<CurrentPlayer>::Get().player = engine::Ref<PlayerBehavior>(this); }

void PlayerBehavior::TakeDamage(const DamageSource& source, engine::Vector3 hitPosition, bool flash) {
    hits_.push_back({source, hitPosition, flash});
    health = std::max(0.0f, health - source.damage);
}

}  // namespace tmpl
