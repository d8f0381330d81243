/*
 * Publishes the player as current on creation, records its hits and keeps its graphics matched to
 * the selected skin from start until destruction.
 */
#include "platform/template/characters/player_behavior.h"

#include <algorithm>

#include "platform/engine/class_state.h"
#include "platform/template/skins/player_skin_source.h"

namespace tmpl {

void PlayerBehavior::OnCreate() { engine::ClassState<CurrentPlayer>::Get().player = engine::Ref<PlayerBehavior>(this); }

void PlayerBehavior::TakeDamage(const DamageSource& source, engine::Vector3 hitPosition, bool flash) {
    hits_.push_back({source, hitPosition, flash});
    // The hit above keeps the full damage while health stops at 0: 30 health less 50 damage gives
    // 0.
    health = std::max(0.0f, health - source.damage);
}

}  // namespace tmpl

namespace tmpl {

void PlayerBehavior::OnStart() {
    PlayerSkinSource& skins = PlayerSkinSource::Current();
    // Without a model source the player gets no graphics here, but a later selection still dresses
    // it.
    if (skins.activeSkinModel) SetCharacterGraphics(skins.activeSkinModel());
    skinSelected_ = skins.skinSelected.Connect(
        engine::Event<const engine::Prefab&>::Handler::Bind<&PlayerBehavior::OnSkinSelected>(this));
}

// The handler is bound to this component, so the connection must not outlast it.
void PlayerBehavior::OnDestroy() { skinSelected_.Disconnect(); }

void PlayerBehavior::SetCharacterGraphics(const engine::Prefab& model) {
    engine::Engine& engine = GetSceneObject().GetEngine();
    if (graphics_) engine.Destroy(*graphics_);
    graphics_ = engine::Ref<engine::SceneObject>(engine.Instantiate(model, "Graphics", &GetSceneObject()));
}

}  // namespace tmpl
