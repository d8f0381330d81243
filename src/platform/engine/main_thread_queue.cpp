#include "platform/engine/main_thread_queue.h"

namespace engine {

void MainThreadQueue::Post(Action action) {
    if (!action) return;
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
    posted_.store(true, std::memory_order_release);
}

size_t MainThreadQueue::DrainPosted() {
    // The two lists trade their memory back and forth, so posting allocates nothing once
    // they have grown. A drain inside an action (a test ticking the engine) gets a list of
    // its own.
    std::vector<Action> batch = std::move(spare_);
    {
        std::lock_guard lock(mutex_);
        batch.swap(actions_);
        posted_.store(false, std::memory_order_relaxed);
    }
    for (auto& action : batch) action();
    const size_t ran = batch.size();
    batch.clear();
    spare_ = std::move(batch);
    return ran;
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace engine
