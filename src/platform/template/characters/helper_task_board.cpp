/*
 * Keeps one shared list of tasks and offers the earliest published one that is free and accepted;
 * finding a task does not claim it, so the caller must still link it.
 */
#include "platform/template/characters/helper_task_board.h"

#include <algorithm>

#include "platform/engine/class_state.h"

namespace tmpl {

HelperTaskBoard& HelperTaskBoard::Get() { return engine::ClassState<HelperTaskBoard>::Get(); }

void HelperTaskBoard::Publish(std::shared_ptr<HelperTask> task) {
    if (task && std::find(tasks_.begin(), tasks_.end(), task) == tasks_.end()) tasks_.push_back(std::move(task));
}

// The task's own flags and link stay as they are, so a helper holding it keeps it.
void HelperTaskBoard::Withdraw(const std::shared_ptr<HelperTask>& task) { std::erase(tasks_, task); }

std::shared_ptr<HelperTask> HelperTaskBoard::FindAvailable(const std::function<bool(const HelperTask&)>& accept) const {
    for (const auto& task : tasks_) {
        if (task->IsAvailable() && (!accept || accept(*task))) return task;
    }
    return {};
}

}  // namespace tmpl
