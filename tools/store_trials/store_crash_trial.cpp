/*
 * Forks a child that saves numbered states to the store in a loop, kills it after the given delay,
 * then reopens the store and compares it with what the child reported. The child sends each number
 * through a pipe once its save has succeeded, so the last number read is the least the store must
 * hold. The parent reaps the child before it drains the pipe and reopens the file.
 */
#include "store_crash_trial.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/engine/sqlite_key_value_store.h"

namespace store_trials {

namespace {

using engine::SqliteKeyValueStore;

std::string Record(int64_t n) { return R"({"sessionCount":)" + std::to_string(n) + R"(,"removedAds":false})"; }

// What a save writes for counter value `n`: the counter, the user record that matches it, and
// a few other keys, so that one save touches several rows.
void Write(SqliteKeyValueStore& store, int64_t n) {
    store.SetInt("counter", static_cast<int32_t>(n));
    store.SetString("user_data", Record(n));
    // Overlapping windows of eight keys wrap at 40: n = 38 writes key_38, key_39 and key_0 to
    // key_5.
    for (int i = 0; i < 8; ++i) store.SetString("key_" + std::to_string((n + i) % 40), std::string(64, 'a' + i));
}

[[noreturn]] void Child(const std::string& path, int out) {
    SqliteKeyValueStore::OpenResult opened = SqliteKeyValueStore::Open(path);
    if (!opened) ::_exit(3);
    for (int64_t n = opened.store->GetInt("counter") + 1;; ++n) {
        Write(*opened.store, n);
        if (!opened.store->Save()) ::_exit(4);
        // Reporting must follow the save; a kill between the two leaves the store one ahead of the
        // pipe.
        if (::write(out, &n, sizeof n) != sizeof n) ::_exit(5);
    }
}

}  // namespace

CrashTrialResult RunCrashTrial(const CrashTrial& trial) {
    CrashTrialResult result;
    if (trial.firstStart) {
        // SQLite could apply a leftover journal or log to the new file, so these go too.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::error_code ec;
            std::filesystem::remove(trial.path + suffix, ec);
        }
    }
    int pipe[2];
    if (::pipe(pipe) != 0) {
        result.detail = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.detail = "no fork";
        return result;
    }
    if (child == 0) {
        ::close(pipe[0]);
        Child(trial.path, pipe[1]);
    }
    ::close(pipe[1]);
    std::this_thread::sleep_for(trial.killAfter);
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    int64_t confirmed = trial.firstStart ? 0 : trial.stored;
    int64_t n = 0;
    // Ends at end of file, which needs the parent's own write end closed.
    while (::read(pipe[0], &n, sizeof n) == sizeof n) {
        confirmed = n;
        ++result.saves;
    }
    ::close(pipe[0]);
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
        result.detail = "the child ended before the kill (status " + std::to_string(status) + ")";
        return result;
    }

    SqliteKeyValueStore::OpenResult next = SqliteKeyValueStore::Open(trial.path);
    if (!next) {
        result.detail = "the next start refused the store: " + next.error;
        return result;
    }
    result.opened = true;
    const int64_t found = next.store->GetInt("counter");
    result.stored = found;
    // With 41 confirmed, 41 or 42 passes; 40 means a lost save.
    const bool lastOrInFlight = found == confirmed || found == confirmed + 1;
    // Counter and record are written in one save, so a mismatch shows a partial one.
    const bool whole = found == 0 ? !next.store->HasKey("user_data") : next.store->GetString("user_data") == Record(found);
    result.intact = lastOrInFlight && whole;
    if (!result.intact) {
        result.detail = "after " + std::to_string(confirmed) + " saves reported, the store holds counter " +
                        std::to_string(found) + " and record " + next.store->GetString("user_data");
    }
    return result;
}

}  // namespace store_trials
