#pragma once
// The helper's state while it has no task: it stands still and, every 3 game seconds, looks on
// the task board for an available task its machine has a state for.

#include "platform/template/characters/helper_state.h"

namespace tmpl {

class HelperStateMachine;

class WaitingForTaskState : public HelperState {
public:
    WaitingForTaskState(HelperBehavior& target, HelperStateMachine& machine);

    void OnStart() override;
    void OnUpdate() override;
    void OnEnd() override {}

private:
    HelperStateMachine& machine_;
    double searchFrom_ = 0.0;  // game time the current 3-second wait began
};

}  // namespace tmpl
