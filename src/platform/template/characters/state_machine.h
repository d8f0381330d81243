#pragma once
// A keyed set of states with one current state: entering calls OnStart, Update calls the
// current state's OnUpdate, leaving calls OnEnd. Its owner calls Update once per frame.

#include <map>
#include <memory>
#include <optional>

#include "platform/template/characters/state_behavior.h"

namespace tmpl {

template <class Key>
class StateMachine {
public:
    void AddState(Key key, std::unique_ptr<IStateBehavior> state) {
        if (state && (!current_ || *current_ != key)) states_[key] = std::move(state);
    }
    IStateBehavior* GetState(Key key) const {
        const auto it = states_.find(key);
        return it == states_.end() ? nullptr : it->second.get();
    }

    // Leaves the current state and enters `key`; a key with no state leaves none current.
    void SetState(Key key) {
        if (current_) {
            IStateBehavior* leaving = currentState_;
            current_.reset();
            currentState_ = nullptr;
            if (leaving) leaving->OnEnd();
        }
        if (IStateBehavior* entering = GetState(key)) {
            current_ = key;
            currentState_ = entering;
            entering->OnStart();
        }
    }
    void Update() {
        if (currentState_) currentState_->OnUpdate();
    }
    std::optional<Key> CurrentKey() const { return current_; }

private:
    std::map<Key, std::unique_ptr<IStateBehavior>> states_;
    std::optional<Key> current_;
    // The current key's state, so that the update each frame needs no search; the current
    // state is never replaced (AddState refuses its key).
    IStateBehavior* currentState_ = nullptr;
};

}  // namespace tmpl
