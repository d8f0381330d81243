/*
 * Collects actions under a mutex and runs them in posting order, one swapped-out batch per drain.
 */
#include "platform/engine/main_thread_queue.h"

namespace engine {

void MainThreadQueue::Post(Action action) {
    if (!action) return;
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

size_t MainThreadQueue::Drain() {
    std::vector<Action> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(actions_);
    }
    // The mutex is released by now, so an action can call Post without deadlocking.
    for (auto& action : batch) action();
    return batch.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace engine
