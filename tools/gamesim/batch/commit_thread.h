#pragma once
// Writes device rows through a commit function on a thread of its own, so that the loop
// handing devices to the workers never waits for the disk. Rows are committed in the order
// they were added, in groups: whatever came in while one group was being written goes in the
// next, so the dearer a commit, the fewer of them. Once a commit fails nothing more is
// committed.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "gamesim/results/session_rows.h"

namespace gamesim::batch {

class CommitThread {
public:
    // Called on the commit thread, one group at a time; false stops all further commits.
    using Commit = std::function<bool(const std::vector<const results::DeviceRows*>&)>;

    explicit CommitThread(Commit commit);
    ~CommitThread();  // finishes
    CommitThread(const CommitThread&) = delete;
    CommitThread& operator=(const CommitThread&) = delete;

    // Queues the rows for the next group; false (and the rows dropped) once a commit failed
    // or after Finish().
    bool Add(results::DeviceRows rows);
    // Waits until everything added is committed or a commit failed; true when all went in.
    bool Finish();

private:
    void Loop();

    Commit commit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<results::DeviceRows> waiting_;
    bool closing_ = false;
    bool failed_ = false;
    std::thread thread_;  // last, so it starts with everything it reads made
};

}  // namespace gamesim::batch
