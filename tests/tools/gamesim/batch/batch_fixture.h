#pragma once
// A scratch folder for study files and results, and the study commands run with their
// output captured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamesim/commands/batch_command.h"
#include "gamesim/results/results_file.h"
#include "support/read_and_close.h"

namespace gamesim::batch::testing {

// Small enough to play many times over: six devices, two app starts each, two variants
// (the second the same as the first), short sessions on the built-in scenario.
inline const char* kSmallStudy = R"({
  "name": "small", "seed": 3, "devices": 6, "sessions_per_device": 2,
  "population": {
    "duration": {"uniform": [30, 70]},
    "hours_between_sessions": {"exponential": {"mean": 1}},
    "internet_offline_share": 0.2,
    "mediation.interstitial.fill": {"uniform": [0.3, 1.0]},
    "banner.fill": {"choice": {"values": [0.2, 0.9], "weights": [1, 3]}}
  },
  "variants": [{"name": "control"}, {"name": "same"}]
})";

// Agents over a horizon of 29 minutes, coming back within a minute or two (the return chance does not
// fall with the ads here): some churn, some are still playing when the horizon ends, some
// start offline.
inline const char* kAgentStudy = R"({
  "name": "agents", "seed": 9, "devices": 8, "horizon_days": 0.02,
  "scenario": {"player": {"model": "agent", "return": {"ad_load_elasticity": 0}}},
  "population": {
    "hours_between_sessions": {"exponential": {"mean": 0.02}},
    "internet_offline_share": 0.3,
    "player.return.base": {"beta": [20, 2]},
    "player.session.median": {"uniform": [40, 100]}
  },
  "variants": [{"name": "control"}, {"name": "interval_60", "remote_config": {"interstitialAd_Interval": 60}}]
})";

// The devices of a group of rows, in the group's order.
inline std::vector<int> DevicesOf(const std::vector<const results::DeviceRows*>& group) {
    std::vector<int> devices;
    for (const results::DeviceRows* rows : group) devices.push_back(rows->device);
    return devices;
}

// The devices committed in `path` as a plain reader sees them; -1 while it cannot read them. It
// does not wait for a writer that holds the file, so a poll sees the commits as they come.
inline int CommittedNow(const std::string& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM devices", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            count = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

// The program itself as a child process, its output going to two files.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(GAMESIM_BINARY)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(GAMESIM_BINARY, argv.data());
        ::_exit(127);
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            Kill();
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill() const {
        if (!waited_) ::kill(pid_, SIGKILL);
    }
    // The exit code, or -1 when a signal ended it.
    int Wait() {
        if (!waited_) ::waitpid(pid_, &status_, 0);
        waited_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    bool Running() {
        if (!waited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) waited_ = true;
        return !waited_;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool waited_ = false;
};

// Whether this build runs under a sanitizer, where the heavy trials are left to the default build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

class BatchTest : public ::testing::Test {
protected:
    BatchTest()
        : dir(std::filesystem::temp_directory_path() /
              ("gamesim_batch_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~BatchTest() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    template <class Command>
    int Capture(Command command) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = command(out, err);
        stdoutText = ReadAndClose(out);
        stderrText = ReadAndClose(err);
        return code;
    }
    int Batch(BatchOptions options) {
        return Capture([&](std::FILE* out, std::FILE* err) { return RunBatch(options, out, err); });
    }
    // The study at `study` into `out`, quietly, on `jobs` workers.
    int Batch(const std::string& study, const std::string& out, int jobs = 2, const std::string& shard = "") {
        BatchOptions options;
        options.studyPath = study;
        options.outPath = out;
        options.jobs = jobs;
        options.shard = shard;
        options.quiet = true;
        return Batch(options);
    }
    int Merge(const std::string& out, const std::vector<std::string>& shards, bool force = false) {
        return Capture([&](std::FILE* o, std::FILE* e) { return RunMerge(out, shards, force, o, e); });
    }
    // The program with `args`, to its end; its output in stdoutText and stderrText.
    int Program(const std::vector<std::string>& args) {
        Child child(args, Path("program.out"), Path("program.err"));
        const int code = child.Wait();
        stdoutText = Read(Path("program.out"));
        stderrText = Read(Path("program.err"));
        return code;
    }

    struct Rows {
        std::vector<results::SessionRow> sessions;
        std::vector<results::PlacementRow> placements;
        std::vector<results::DeviceOutcomeRow> outcomes;
        bool operator==(const Rows&) const = default;
    };
    static Rows RowsOf(const std::string& path) {
        std::string error;
        auto file = results::ResultsFile::Open(path, error);
        EXPECT_TRUE(file) << error;
        if (!file) return {};
        auto sessions = file->Sessions(error);
        auto placements = file->Placements(error);
        auto outcomes = file->Outcomes(error);
        EXPECT_TRUE(sessions && placements && outcomes) << error;
        if (!sessions || !placements || !outcomes) return {};
        return {std::move(*sessions), std::move(*placements), std::move(*outcomes)};
    }


    std::filesystem::path dir;
    std::string stdoutText, stderrText;
};

}  // namespace gamesim::batch::testing
