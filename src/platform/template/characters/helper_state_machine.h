#pragma once
// A helper's state machine. With no task the helper waits; every 3 game seconds the waiting
// state looks for an available task whose state is registered here, links it to the helper
// and enters that state. A state's finished notice makes the machine leave it at once (it
// stops listening, then calls OnEnd) and return to waiting; later notices from that state are
// ignored until it is entered again.

#include <map>
#include <memory>

#include "platform/template/characters/helper_state.h"
#include "platform/template/characters/helper_state_type.h"

namespace tmpl {

class HelperBehavior;

class HelperStateMachine {
public:
    static constexpr float TaskSearchInterval = 3.0f;

    explicit HelperStateMachine(HelperBehavior& helper);
    ~HelperStateMachine();
    HelperStateMachine(const HelperStateMachine&) = delete;
    HelperStateMachine& operator=(const HelperStateMachine&) = delete;

    // Adds the state for `key` (the waiting-for-task state is built in). The current state
    // cannot be replaced.
    void RegisterState(HelperStateType key, std::unique_ptr<HelperState> state);
    bool HasState(HelperStateType key) const { return states_.count(key) != 0; }
    HelperState* GetState(HelperStateType key) const;

    // Enters waiting-for-task unless a state is already current.
    void Start();
    // Leaves the current state (OnEnd) and enters `key` (OnStart). An unregistered key is
    // logged and the helper waits for a task instead.
    void SetState(HelperStateType key);
    // The current state's OnUpdate.
    void Update() {
        if (current_) current_->OnUpdate();
    }

    HelperState* CurrentState() const { return current_; }
    HelperStateType CurrentStateType() const { return currentKey_; }
    // How many times a state has been left (for any reason).
    int LeaveCount() const { return leaves_; }

private:
    void Enter(HelperStateType key);
    void Leave();
    void OnStateFinished(HelperState& state);

    HelperBehavior& helper_;
    std::map<HelperStateType, std::unique_ptr<HelperState>> states_;
    HelperState* current_ = nullptr;
    HelperStateType currentKey_ = HelperStateType::WaitingForTask;
    int leaves_ = 0;
};

}  // namespace tmpl
