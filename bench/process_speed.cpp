// The default session as `gamesim run` plays it from the shell: a whole process, from its
// start to its exit, against the session's length in real time.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/bench_support.h"

extern char** environ;

namespace {

constexpr double kSessionSeconds = 270.0;  // the built-in session's length in real seconds

// Runs gamesim with `args`, its output thrown away; false when it did not end with 0.
bool RunGamesim(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = GAMESIM_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DefaultSessionProcess(benchmark::State& state) {
    const std::vector<std::string> args = {"run", "--store", ":memory:", "--quiet"};
    double simulated = 0.0;
    for (auto _ : state) {
        if (!RunGamesim(args)) {
            state.SkipWithError("gamesim run failed");
            return;
        }
        simulated += kSessionSeconds;
    }
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(DefaultSessionProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
