#pragma once
// What an enemy does on each of its animation events: one callback per event type, kept in
// the order they were added.

#include <functional>
#include <utility>
#include <vector>

#include "platform/template/characters/enemy_animation_event_type.h"

namespace tmpl {

class AnimationCallbackTable {
public:
    using Callback = std::function<void()>;

    // Adding a type twice is a mistake in the enemy's set-up: it is logged and the first
    // callback stays.
    bool Add(EnemyAnimationEventType type, Callback callback);
    // The callback of `type`, or null.
    const Callback* Find(EnemyAnimationEventType type) const;
    bool Contains(EnemyAnimationEventType type) const { return Find(type) != nullptr; }
    std::vector<EnemyAnimationEventType> Keys() const;
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::pair<EnemyAnimationEventType, Callback>> entries_;
};

}  // namespace tmpl
