/*
 * Announces an unlock class-wide and lets the animation reach a private method by name, through
 * the method table and the listener link.
 */
#include "platform/template/chests/chest.h"

#include "platform/engine/class_state.h"
#include "platform/template/animation/animator_event_listener_base.h"

namespace tmpl {

namespace {
struct ChestNotices {
    engine::Event<Chest&> unlocked;
};
}  // namespace

engine::Event<Chest&>& Chest::OnChestUnlocked() { return engine::ClassState<ChestNotices>::Get().unlocked; }

const MethodTable& Chest::GetMethodTable() const {
    static const MethodTable table("Chest", {MethodTable::Bind<&Chest::PlayChestOpenParticle>("PlayChestOpenParticle")});
    return table;
}

void Chest::OnCreate() { AnimatorEventListenerBase::LinkOn(GetSceneObject(), *this, {"PlayChestOpenParticle"}); }

bool Chest::Unlock() {
    if (isUnlocked_) return false;
    // Set before the notice, so a listener that calls Unlock again gets false and raises no second
    // notice.
    isUnlocked_ = true;
    OnChestUnlocked().Raise(*this);
    return true;
}

}  // namespace tmpl
