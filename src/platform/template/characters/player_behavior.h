#pragma once
// The player character, as the rest of the game reaches it: where it is, taking damage, and
// the model it wears. The most recently created live player is the current one.

#include <vector>

#include "platform/engine/class_state.h"
#include "platform/engine/connection.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/template/characters/damage_source.h"

namespace tmpl {

class PlayerBehavior : public engine::Component {
public:
    struct Hit {
        DamageSource source;
        engine::Vector3 hitPosition{0.0f};
        bool flash = false;
    };

    float maxHealth = 100.0f;
    float health = 100.0f;

    // The current player, or none. Read every frame by the canvases and enemies, so it is
    // handed out by reference (no reference count); it lives as long as the run and names
    // whichever player is current when it is read.
    static const engine::Ref<PlayerBehavior>& Current() { return engine::ClassState<CurrentPlayer>::Get().player; }

    engine::Vector3 GetPosition() const { return GetTransform().position; }
    void SetPosition(engine::Vector3 position) { GetTransform().position = position; }

    // Loses `source.damage` health (not below 0); `flash` makes the character blink red.
    void TakeDamage(const DamageSource& source, engine::Vector3 hitPosition, bool flash);
    const std::vector<Hit>& Hits() const { return hits_; }
    bool IsDead() const { return health <= 0.0f; }

    // Dresses the player in `model`: the old graphics object goes, a new child named
    // "Graphics" is built from the model.
    void SetCharacterGraphics(const engine::Prefab& model);
    engine::SceneObject* Graphics() const { return graphics_.Get(); }

protected:
    void OnCreate() override;
    // At its initialisation the player wears the skin worn now and follows every selection.
    void OnStart() override;
    void OnDestroy() override;

private:
    struct CurrentPlayer {
        engine::Ref<PlayerBehavior> player;
    };

    void OnSkinSelected(const engine::Prefab& model) { SetCharacterGraphics(model); }

    std::vector<Hit> hits_;
    engine::Ref<engine::SceneObject> graphics_;
    engine::Connection skinSelected_;  // to the skin source; ends with this component
};

}  // namespace tmpl
