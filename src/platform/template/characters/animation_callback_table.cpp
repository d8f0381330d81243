/*
 * Stores callbacks in a plain vector that is searched from the front, which suits a handful of
 * event types and lets Keys follow registration order.
 */
#include "platform/template/characters/animation_callback_table.h"

#include <string>

#include "platform/engine/log.h"

namespace tmpl {

bool AnimationCallbackTable::Add(EnemyAnimationEventType type, Callback callback) {
    if (Contains(type)) {
        engine::Log::Error("Animation callback for event " + std::to_string(static_cast<int>(type)) +
                           " is already registered.");
        return false;
    }
    entries_.emplace_back(type, std::move(callback));
    return true;
}

const AnimationCallbackTable::Callback* AnimationCallbackTable::Find(EnemyAnimationEventType type) const {
    for (const auto& [key, callback] : entries_) {
        // The pointer aims into the vector's storage, so an Add that reallocates, or Clear, leaves
        // it dangling.
        if (key == type) return &callback;
    }
    return nullptr;
}

std::vector<EnemyAnimationEventType> AnimationCallbackTable::Keys() const {
    std::vector<EnemyAnimationEventType> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

}  // namespace tmpl
