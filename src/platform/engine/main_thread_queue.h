#pragma once
// Actions posted from any thread, run on the main loop at the next frame.

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    using Action = std::function<void()>;

    // Any thread. The action runs at the next drain, on the main thread.
    void Post(Action action);
    // Main thread. Runs what was posted before this call; what those actions post waits for
    // the next drain. Returns how many ran. A post that completed before this drain began has
    // set the flag; one still under way waits for the next drain, as it would behind the lock.
    // Most frames have nothing posted, and then this is one load, inline.
    size_t Drain() { return posted_.load(std::memory_order_acquire) ? DrainPosted() : 0; }
    size_t Pending() const;

private:
    size_t DrainPosted();

    mutable std::mutex mutex_;
    std::vector<Action> actions_;
    // Set under the lock by every post, so that a frame with nothing posted (most of them)
    // drains without taking the lock.
    std::atomic<bool> posted_{false};
    std::vector<Action> spare_;  // the last drained list, emptied, for the next drain
};

}  // namespace engine
