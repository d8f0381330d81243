#include "sim/common/sdk_thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <utility>

namespace sim {

namespace {

std::atomic<int> started{0};

bool MoreThanOneProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}

// About as long as the scheduler takes to wake a sleeping thread on another processor and
// the thread to make a notice.
constexpr auto kCallerSpin = std::chrono::microseconds(50);
// How long the thread looks for the next job before it sleeps, while jobs come this close
// together (a session whose SDKs send a notice every few frames).
constexpr auto kThreadSpin = std::chrono::microseconds(200);

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready` holds or `time` is up; says whether it holds.
template <class Ready>
bool SpinUntil(std::chrono::microseconds time, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            Relax();
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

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

SdkThread::SdkThread() : spins_(MoreThanOneProcessor()) {}

SdkThread::~SdkThread() { Stop(); }

void SdkThread::StartIfStopped() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Loop(); });
    id_.store(thread_.get_id(), std::memory_order_release);
    started.fetch_add(1, std::memory_order_relaxed);
}

void SdkThread::Stop() {
    std::thread ending;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        stopping_ = true;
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

uint64_t SdkThread::Enqueue(std::function<void()> job) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        StartIfStopped();
        jobs_.push_back(std::move(job));
        ticket = submitted_.fetch_add(1, std::memory_order_release) + 1;
    }
    wake_.notify_one();
    return ticket;
}

void SdkThread::WaitFor(uint64_t ticket) {
    const auto ran = [&] { return done_.load(std::memory_order_acquire) >= ticket; };
    if (spins_ && SpinUntil(kCallerSpin, ran)) return;
    std::unique_lock lock(mutex_);
    finished_.wait(lock, ran);
}

void SdkThread::RunAndWait(std::function<void()> job) {
    if (OnThread()) {
        if (job) job();
        return;
    }
    WaitFor(Enqueue(std::move(job)));
}

void SdkThread::Submit(std::function<void()> job) { Enqueue(std::move(job)); }

void SdkThread::WaitIdle() {
    if (OnThread()) return;
    WaitFor(submitted_.load(std::memory_order_acquire));
}

bool SdkThread::TakeJob(std::function<void()>& job) {
    // While jobs come close together the thread looks for the next one before it sleeps, so
    // that it is awake when it comes; when they come far apart it sleeps at once (a spin
    // would only take a processor from a study's other workers).
    const auto idleSince = std::chrono::steady_clock::now();
    if (spins_ && jobsComeClose_) {
        SpinUntil(kThreadSpin, [&] { return submitted_.load(std::memory_order_acquire) > done_.load(std::memory_order_relaxed); });
    }
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    jobsComeClose_ = std::chrono::steady_clock::now() - idleSince < kThreadSpin;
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
            std::lock_guard lock(mutex_);
            done_.fetch_add(1, std::memory_order_release);
        }
        finished_.notify_all();
    }
}

}  // namespace sim
