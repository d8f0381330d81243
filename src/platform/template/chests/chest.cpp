#include "platform/template/chests/chest.h"

#include "platform/engine/class_state.h"

namespace tmpl {

namespace {
struct ChestNotices {
    engine::Event<Chest&> unlocked;
};
}  // namespace

engine::Event<Chest&>& Chest::OnChestUnlocked() { return engine::ClassState<ChestNotices>::Get().unlocked; }

bool Chest::Unlock() {
    if (isUnlocked_) return false;
    isUnlocked_ = true;
    OnChestUnlocked().Raise(*this);
    return true;
}

}  // namespace tmpl
