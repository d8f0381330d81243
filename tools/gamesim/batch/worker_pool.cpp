/*
 * Forks worker processes that each play one device at a time, and gathers their rows over pipes.
 * The calling thread hands out device numbers, polls for rows that are back, holds early ones in a
 * map and passes the next in line to a commit thread. Every pipe is private to one worker and this
 * process, so closing a task pipe is enough to end an idle worker. Forking has to come before the
 * commit thread starts, and the workers are reaped before that thread is finished.
 */
#include "gamesim/batch/worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "gamesim/batch/commit_thread.h"
#include "gamesim/batch/device_player.h"

namespace gamesim::batch {

namespace {

// A pipe may take only part of a large buffer, so this loops until all is written; a call
// interrupted by a signal is tried again.
bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False also when the other end closes midway: a half-read message counts as none.
bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A worker's side: device numbers come in, rows go out; a closed pipe ends it.
[[noreturn]] void WorkerMain(const Study& study, bool exportAnalytics, int tasks, int results) {
    for (;;) {
        int32_t device = -1;
        // _exit skips the exit handlers and stream buffers inherited from the parent, which are
        // the parent's to run and flush.
        if (!ReadAll(tasks, &device, sizeof device) || device < 0) ::_exit(0);
        const std::vector<uint8_t> bytes = PlayDevice(study, device, exportAnalytics).Encode();
        // The rows go out as a 4-byte size, then that many bytes, so the reader knows where one
        // device ends.
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        if (!WriteAll(results, &size, sizeof size) || !WriteAll(results, bytes.data(), bytes.size())) ::_exit(1);
    }
}

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // we write device numbers
    int results = -1;  // we read rows
    // Set from handing a device over until its rows are back; empty means idle, and idle workers
    // are not polled.
    std::optional<int> playing;
};

// Blocks until the process ends and reaps it, so it may be called once per pid. A worker ended by
// signal 9 gives "killed by signal 9".
std::string HowItEnded(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return "it could not be waited for";
    if (WIFSIGNALED(status)) return fmt::format("killed by signal {}", WTERMSIG(status));
    if (WIFEXITED(status)) return fmt::format("exit status {}", WEXITSTATUS(status));
    return "it ended";
}

}  // namespace

int AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask comes first because a process may be held to fewer processors than are
    // online: pinned to 4 of 16, it gets 4.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

PoolRun PlayOnWorkers(const Study& study, const std::vector<int>& devices, int jobs,
                      const std::function<bool(const std::vector<const results::DeviceRows*>&)>& commit,
                      const std::function<void(const results::DeviceRows&)>& played, bool exportAnalytics) {
    PoolRun run;
    if (devices.empty()) return run;
    // No more workers than devices, and at least one: 8 jobs for 3 devices start 3.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(devices.size())));

    std::vector<Worker> workers;
    std::fflush(nullptr);  // nothing buffered is written twice by the children
    for (int j = 0; j < jobs; ++j) {
        int tasks[2], results[2];
        if (::pipe(tasks) != 0 || ::pipe(results) != 0) {
            run = {false, std::string("cannot make a pipe for a worker: ") + std::strerror(errno)};
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child inherits our ends of the earlier workers' pipes. If it kept them, closing
            // a task pipe here would not end that worker, and waiting for it would hang.
            for (const Worker& w : workers) {
                ::close(w.tasks);
                ::close(w.results);
            }
            ::close(tasks[1]);
            ::close(results[0]);
            WorkerMain(study, exportAnalytics, tasks[0], results[1]);
        }
        ::close(tasks[0]);
        ::close(results[1]);
        if (pid < 0) {
            ::close(tasks[1]);
            ::close(results[0]);
            run = {false, std::string("cannot start a worker process: ") + std::strerror(errno)};
            break;
        }
        workers.push_back({pid, tasks[1], results[0], std::nullopt});
    }

    // Started once every worker is forked: a process forked while another thread runs may
    // inherit a lock that thread held.
    CommitThread writer(commit);

    // Our end of a task pipe whose worker has died must give an error, not end us.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    std::deque<int> queue(devices.begin(), devices.end());
    std::map<int, results::DeviceRows> ready;  // back, waiting for the devices before them
    size_t nextToCommit = 0;
    // The device leaves the queue only once it is written. An empty queue is no failure: the
    // worker just stays idle.
    auto hand = [&](Worker& w) {
        if (queue.empty()) return true;
        const int32_t device = queue.front();
        if (!WriteAll(w.tasks, &device, sizeof device)) return false;
        queue.pop_front();
        w.playing = device;
        return true;
    };
    for (Worker& w : workers) {
        if (run.ok && !hand(w)) run = {false, "cannot hand a device to a worker process"};
    }

    while (run.ok && nextToCommit < devices.size()) {
        std::vector<pollfd> fds;
        std::vector<Worker*> busy;
        for (Worker& w : workers) {
            if (!w.playing) continue;
            fds.push_back({w.results, POLLIN, 0});
            busy.push_back(&w);
        }
        if (fds.empty()) {
            run = {false, "no worker process is left"};
            break;
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            run = {false, std::string("waiting for the workers failed: ") + std::strerror(errno)};
            break;
        }
        for (size_t i = 0; i < fds.size() && run.ok; ++i) {
            // A hang-up is taken up too: the read then fails, which is how a dead worker is
            // noticed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *busy[i];
            uint32_t size = 0;
            std::vector<uint8_t> bytes;
            results::DeviceRows rows;
            bool got = ReadAll(w.results, &size, sizeof size);
            if (got) {
                bytes.resize(size);
                // Rows for a device other than the one handed out count as a failure, like rows
                // that do not decode.
                got = ReadAll(w.results, bytes.data(), size) && results::DeviceRows::Decode(bytes, rows) && rows.device == *w.playing;
            }
            if (!got) {
                const int device = *w.playing;
                ::close(w.tasks);
                ::close(w.results);
                // The -1 values, here and for the pid below, keep the clean-up at the end from
                // closing or waiting a second time.
                w.tasks = w.results = -1;
                w.playing.reset();
                run = {false, fmt::format("the worker process playing device {} ended before it was done ({})", device,
                                          HowItEnded(w.pid))};
                w.pid = -1;
                break;
            }
            w.playing.reset();
            if (played) played(rows);
            ready.emplace(rows.device, std::move(rows));
            // The worker gets its next device before anything is committed, so it does not wait
            // for its rows' turn.
            if (!hand(w)) run = {false, "cannot hand a device to a worker process"};
        }
        // With devices 4, 7, 9 and 7 back first, nothing is added; once 4 is back, 4 and 7 go in
        // turn.
        while (run.ok && nextToCommit < devices.size()) {
            auto it = ready.find(devices[nextToCommit]);
            if (it == ready.end()) break;
            const bool added = writer.Add(std::move(it->second));
            ready.erase(it);
            if (!added) {
                run.ok = false;
                break;
            }
            ++nextToCommit;
        }
    }

    // Done or stopped: workers still playing are not waited for.
    for (Worker& w : workers) {
        if (w.pid < 0) continue;
        // Idle workers end by themselves when their task pipe closes; one in the middle of a
        // device would first play it out.
        if (w.playing) ::kill(w.pid, SIGTERM);
        if (w.tasks >= 0) ::close(w.tasks);
        if (w.results >= 0) ::close(w.results);
        int status = 0;
        ::waitpid(w.pid, &status, 0);
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    // Waits for the groups already added; a commit that fails this late still makes the run fail.
    if (!writer.Finish()) run.ok = false;
    return run;
}

}  // namespace gamesim::batch
