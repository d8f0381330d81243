/*
 * Runs one helper state at a time, from a map that owns them. Enter gives the state a finished
 * notice; raising it leads through OnStateFinished to Leave and back to waiting for a task. Until
 * Start or SetState enters a state, updates do nothing.
 */
#include "platform/template/characters/helper_state_machine.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/waiting_for_task_state.h"

namespace tmpl {

HelperStateMachine::HelperStateMachine(HelperBehavior& helper) : helper_(helper) {
    states_[HelperStateType::WaitingForTask] = std::make_unique<WaitingForTaskState>(helper, *this);
}

HelperStateMachine::~HelperStateMachine() = default;

void HelperStateMachine::RegisterState(HelperStateType key, std::unique_ptr<HelperState> state) {
    if (!state) return;
    // current_ points into the map, so replacing the running state would destroy it and leave that
    // pointer dangling.
    if (current_ && currentKey_ == key) {
        engine::Log::Error("Helper state " + std::to_string(static_cast<int>(key)) +
                               " is running and can't be replaced.",
                           &helper_);
        return;
    }
    states_[key] = std::move(state);
}

HelperState* HelperStateMachine::GetState(HelperStateType key) const {
    const auto it = states_.find(key);
    return it == states_.end() ? nullptr : it->second.get();
}

void HelperStateMachine::Start() {
    if (!current_) Enter(HelperStateType::WaitingForTask);
}

void HelperStateMachine::SetState(HelperStateType key) {
    if (!HasState(key)) {
        engine::Log::Error("Helper has no state for key " + std::to_string(static_cast<int>(key)) +
                               "; it waits for a task instead.",
                           &helper_);
        // The constructor registers this state and null replacements are refused, so Enter finds
        // it.
        key = HelperStateType::WaitingForTask;
    }
    Leave();
    Enter(key);
}

void HelperStateMachine::Enter(HelperStateType key) {
    HelperState* state = GetState(key);
    // Set before OnStart, since OnStateFinished ignores a notice from a state that isn't current.
    current_ = state;
    currentKey_ = key;
    state->onFinished_ = [this, state] { OnStateFinished(*state); };
    // OnStart may raise the notice: the machine then leaves before OnStart returns.
    state->OnStart();
}

void HelperStateMachine::Leave() {
    HelperState* state = current_;
    if (!state) return;
    // Stop listening first, so that notices raised from OnEnd or later are ignored.
    state->onFinished_ = nullptr;
    // OnEnd runs with no current state, though currentKey_ still holds the old key until the next
    // Enter.
    current_ = nullptr;
    ++leaves_;
    state->OnEnd();
}

void HelperStateMachine::OnStateFinished(HelperState& state) {
    if (current_ != &state) return;
    Leave();
    Enter(HelperStateType::WaitingForTask);
}

}  // namespace tmpl
