#pragma once
// The thread on which the simulated SDKs make their notices, as real SDKs do on threads of
// their own. A process has one, started when an SDK first needs it and kept for every
// session the process plays after (starting a thread per session costs more than many
// sessions' notices). Jobs run one at a time in the order handed over, so a caller that
// waits for each job gets the same order in every run.
//
// On one processor every wait for the thread is two switches, whatever the job. A caller that
// makes several notices in a row, with nothing of its own to show between them, hands them
// over with Hold and waits once for all of them (WaitIdle): same order, one hand-over.
//
// A fork (a study's workers) stops the thread first, once it has run what it holds, so that
// neither process inherits a lock it held or a thread it does not have; each starts it again
// when an SDK next needs it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sim {

class SdkThread {
public:
    // This process's thread.
    static SdkThread& Process();
    // How many threads this process has started for the simulated SDKs: one, however many
    // sessions it plays (a fork stops it, and it starts again after).
    static int Started();

    // Runs `job` on the thread and returns once it has run. On the thread itself, runs it at
    // once.
    void RunAndWait(std::function<void()> job);
    // Hands `job` over and returns at once.
    void Submit(std::function<void()> job);
    // Hands `job` over without waking the thread: it runs, after what was handed over before
    // it, by the time the caller's next WaitIdle or RunAndWait returns (or earlier, when
    // another caller wakes the thread). Until then the caller leaves alone what it touches.
    void Hold(std::function<void()> job);
    // Returns once every job handed over so far has run; at once when none is left.
    void WaitIdle();

    // The thread's id (it is started if it is not running).
    std::thread::id ThreadId();

    // Runs what was handed over, then ends the thread. For the process's end.
    ~SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;

private:
    SdkThread();
    friend struct SdkThreadHolder;

    bool OnThread() const { return std::this_thread::get_id() == id_.load(std::memory_order_acquire); }
    // Under the lock.
    void StartIfStopped();
    // Runs what was handed over and ends the thread; the next job starts it again.
    void Stop();
    // Under the lock. Moves the thread to the processor the caller runs on: a caller waits
    // for its job, so the hand-over is then a switch on that processor and the answer comes
    // as soon as the caller sleeps, instead of a wake-up on another processor that may be
    // busy with other work for a while.
    void FollowCaller();
    uint64_t Enqueue(std::function<void()> job, bool wake);
    void WaitFor(uint64_t ticket);
    bool TakeJob(std::function<void()>& job);
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> jobs_;
    // Written under the lock; read without it to see that nothing is left to wait for.
    std::atomic<uint64_t> submitted_{0};
    std::atomic<uint64_t> done_{0};
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
    int followedCpu_ = -1;  // the processor the thread is held to, -1 for any
};

}  // namespace sim
