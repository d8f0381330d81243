#pragma once
// The thread on which a simulated SDK produces its notices, as a real SDK does on a thread
// of its own. Jobs run one at a time in the order handed over, so a
// caller that waits for each job gets the same order in every run.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

class NoticeWorker {
public:
    NoticeWorker();
    // Runs what was handed over, then ends the thread.
    ~NoticeWorker();
    NoticeWorker(const NoticeWorker&) = delete;
    NoticeWorker& operator=(const NoticeWorker&) = delete;

    // Runs `job` on the worker and returns once it has run. On the worker itself, runs it
    // at once.
    void RunAndWait(std::function<void()> job);
    // Hands `job` over and returns at once.
    void Submit(std::function<void()> job);
    // Returns once every job handed over so far has run.
    void WaitIdle();

    std::thread::id ThreadId() const { return thread_.get_id(); }

private:
    uint64_t Enqueue(std::function<void()> job);
    void WaitFor(uint64_t ticket);
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> jobs_;
    uint64_t submitted_ = 0;
    uint64_t done_ = 0;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace sim
