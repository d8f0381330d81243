/*
 * Polls the task board on a game-time interval and, on a match, links the task to the helper and
 * switches the machine to the state that task names.
 */
#include "platform/template/characters/waiting_for_task_state.h"

#include "platform/engine/time.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/characters/helper_state_machine.h"
#include "platform/template/characters/helper_task_board.h"

namespace tmpl {

namespace {
// Summed frame deltas drift; this lets 180 frames of 1/60 s make 3 seconds.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

WaitingForTaskState::WaitingForTaskState(HelperBehavior& target, HelperStateMachine& machine)
    : HelperState(target), machine_(machine) {}

void WaitingForTaskState::OnStart() {
    navigationMover.Stop();
    searchFrom_ = engine::Time::GameTime();
}

void WaitingForTaskState::OnUpdate() {
    const double now = engine::Time::GameTime();
    if (now - searchFrom_ + kTimeEpsilon < HelperStateMachine::TaskSearchInterval) return;
    // Restarted before the search, so a search that finds nothing also waits a full interval.
    searchFrom_ = now;
    auto task = HelperTaskBoard::Get().FindAvailable([this](const HelperTask& t) {
        return t.StateType() != HelperStateType::WaitingForTask && machine_.HasState(t.StateType());
    });
    if (!task) return;
    // Linked before the switch, so the helper already holds its task when the new state is
    // entered.
    target.LinkTask(task);
    machine_.SetState(task->StateType());
}

}  // namespace tmpl
