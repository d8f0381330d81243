/*
 * Add puts rows in waiting_ under the mutex and wakes the thread in Loop, which swaps the whole
 * queue out and commits it with the mutex released. Finish sets closing_, and Loop still drains
 * the queue before it returns. After the join no other thread writes failed_, so it is read
 * without the lock.
 */
#include "gamesim/batch/commit_thread.h"

#include <utility>

namespace gamesim::batch {

CommitThread::CommitThread(Commit commit) : commit_(std::move(commit)), thread_([this] { Loop(); }) {}

CommitThread::~CommitThread() { Finish(); }

bool CommitThread::Add(results::DeviceRows rows) {
    {
        std::lock_guard lock(mutex_);
        if (failed_ || closing_) return false;
        waiting_.push_back(std::move(rows));
    }
    wake_.notify_one();
    return true;
}

bool CommitThread::Finish() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    // A second call, such as the destructor's after an explicit Finish, finds nothing to join.
    if (thread_.joinable()) thread_.join();
    return !failed_;
}

void CommitThread::Loop() {
    std::vector<results::DeviceRows> group;
    std::vector<const results::DeviceRows*> pointers;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
            if (waiting_.empty()) return;  // closing, and all written
            group.swap(waiting_);
        }
        pointers.clear();
        // The pointers stay valid through the commit because group is not touched until it
        // returns.
        for (const results::DeviceRows& rows : group) pointers.push_back(&rows);
        const bool ok = commit_(pointers);
        group.clear();
        if (!ok) {
            std::lock_guard lock(mutex_);
            failed_ = true;
            waiting_.clear();
            return;
        }
    }
}

}  // namespace gamesim::batch
