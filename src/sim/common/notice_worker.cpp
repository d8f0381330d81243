/*
 * Runs queued jobs one at a time on a single thread and lets callers wait for a given job. Enqueue
 * gives each job a ticket, the count handed over so far, and Loop raises done_ as jobs end in that
 * same order, so ticket 3 is finished once done_ reaches 3. The mutex covers the queue, both
 * counts and the stop flag, but is free while a job runs, so a job may submit more.
 */
#include "sim/common/notice_worker.h"

#include <utility>

namespace sim {

NoticeWorker::NoticeWorker() : thread_([this] { Loop(); }) {}

NoticeWorker::~NoticeWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

uint64_t NoticeWorker::Enqueue(std::function<void()> job) {
    uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ticket = ++submitted_;
    }
    wake_.notify_one();
    return ticket;
}

void NoticeWorker::WaitFor(uint64_t ticket) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_ >= ticket; });
}

void NoticeWorker::RunAndWait(std::function<void()> job) {
    // Waiting here would deadlock: the new job could start only after the current one returns.
    if (std::this_thread::get_id() == thread_.get_id()) {
        if (job) job();
        return;
    }
    WaitFor(Enqueue(std::move(job)));
}

void NoticeWorker::Submit(std::function<void()> job) { Enqueue(std::move(job)); }

void NoticeWorker::WaitIdle() {
    if (std::this_thread::get_id() == thread_.get_id()) return;
    uint64_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        ticket = submitted_;
    }
    WaitFor(ticket);
}

void NoticeWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing is left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        if (job) job();
        job = nullptr;  // what the job holds goes before the caller hears it is done
        lock.lock();
        ++done_;
        finished_.notify_all();
    }
}

}  // namespace sim
