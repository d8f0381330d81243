/*
 * Runs jobs from a locked queue on one lazily started thread and lets callers wait by number.
 * Enqueue starts the thread if needed, queues the job and returns its ticket; Loop takes jobs from
 * the front and counts them in done_, so a ticket is finished once done_ reaches it. The counters
 * carry on across a stop and restart, which keeps tickets comparable.
 */
#include "sim/common/sdk_thread.h"

#include <pthread.h>
#include <sched.h>

#include <utility>

namespace sim {

namespace {

std::atomic<int> started{0};

}  // namespace

// Owns the process's thread; stops it before a fork and when the process ends.
struct SdkThreadHolder {
    SdkThread thread;
    SdkThreadHolder() {
        ::pthread_atfork([] { Instance().thread.Stop(); }, nullptr, nullptr);
    }
    static SdkThreadHolder& Instance() {
        static SdkThreadHolder holder;
        return holder;
    }
};

SdkThread& SdkThread::Process() { return SdkThreadHolder::Instance().thread; }

int SdkThread::Started() { return started.load(std::memory_order_relaxed); }

SdkThread::SdkThread() = default;

SdkThread::~SdkThread() { Stop(); }

void SdkThread::StartIfStopped() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Loop(); });
    // A new thread has not been pinned by FollowCaller yet, so the next call must set its affinity
    // even if the caller has not moved.
    followedCpu_ = -1;
    id_.store(thread_.get_id(), std::memory_order_release);
    started.fetch_add(1, std::memory_order_relaxed);
}

void SdkThread::Stop() {
    std::thread ending;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
        // Moved out so that the join happens without the lock, which Loop needs to finish the
        // remaining jobs.
        ending = std::move(thread_);
    }
    wake_.notify_all();
    ending.join();
    std::lock_guard lock(mutex_);
    stopping_ = false;
    id_.store(std::thread::id(), std::memory_order_release);
}

std::thread::id SdkThread::ThreadId() {
    std::lock_guard lock(mutex_);
    StartIfStopped();
    return thread_.get_id();
}

void SdkThread::FollowCaller() {
    const int cpu = ::sched_getcpu();
    if (cpu < 0 || cpu == followedCpu_) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (::pthread_setaffinity_np(thread_.native_handle(), sizeof set, &set) == 0) followedCpu_ = cpu;
}

uint64_t SdkThread::Enqueue(std::function<void()> job, bool wake) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        StartIfStopped();
        FollowCaller();
        jobs_.push_back(std::move(job));
        ticket = submitted_.load(std::memory_order_relaxed) + 1;
        submitted_.store(ticket, std::memory_order_release);
    }
    if (wake) wake_.notify_one();
    return ticket;
}

void SdkThread::WaitFor(uint64_t ticket) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_.load(std::memory_order_relaxed) >= ticket; });
}

void SdkThread::RunAndWait(std::function<void()> job) {
    // Waiting here would never end: the job could only run on the thread that is waiting.
    if (OnThread()) {
        if (job) job();
        return;
    }
    WaitFor(Enqueue(std::move(job), true));
}

void SdkThread::Submit(std::function<void()> job) { Enqueue(std::move(job), true); }

void SdkThread::Hold(std::function<void()> job) {
    if (OnThread()) {
        if (job) job();
        return;
    }
    Enqueue(std::move(job), false);
}

void SdkThread::WaitIdle() {
    if (OnThread()) return;
    const uint64_t ticket = submitted_.load(std::memory_order_acquire);
    if (done_.load(std::memory_order_acquire) >= ticket) return;
    // Held jobs were queued without a notify, so a sleeping thread would leave WaitFor waiting.
    // With two held jobs, tickets 1 and 2, one wake-up runs both.
    wake_.notify_one();  // what was held is waiting for it
    WaitFor(ticket);
}

bool SdkThread::TakeJob(std::function<void()>& job) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return false;  // stopping, and nothing is left to run
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
}

void SdkThread::Loop() {
    std::function<void()> job;
    while (TakeJob(job)) {
        if (job) job();
        job = nullptr;  // what the job holds goes before the caller hears it is done
        {
            // The lock keeps a waiter from missing the notify between checking done_ and going to
            // sleep.
            std::lock_guard lock(mutex_);
            done_.store(done_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        finished_.notify_all();
    }
}

}  // namespace sim
