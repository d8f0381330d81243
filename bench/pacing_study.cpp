// How fast `gamesim batch` plays the shipped pacing study (agents over 30 days, four
// interstitial intervals): sessions per core-second, the processor time of the parent and of
// every worker together, so that the figure does not depend on how many cores were free. Beside
// it, the same measure for scripted sessions (the long session's actions, cut at a drawn length)
// under the same variants: what the agent costs over the script.
//
// The two sides do not play the same simulated time. The scripted lengths are drawn with about
// the agents' median, but the long session ends at 590 s, while an agent's session ends when its
// quit hazard says so and a fifth of them go on past ten minutes (about 434 s a session against
// 358 s). So each side also reports its mean session length and its simulated seconds per
// core-second (`played_s_per_core_s`): the ratio of those compares the cost of the same amount
// of play. Drawing the scripted lengths from the agents' distribution does not make it fairer:
// past 590 s the script has nothing left to do, and idle frames are cheaper than played ones;
// repeating its actions instead makes the session host's look over its actions (longer with
// every repeat) the larger cost.
// The study plays its first kDevices devices (the shipped file's own population, seed and
// variants), so that the figure takes seconds, not minutes; `--all-devices` plays them all.
//
//   cmake --build --preset default --target bench_pacing_study
//   ./build/default/bench/bench_pacing_study
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gamesim/commands/batch_command.h"

namespace {

namespace fs = std::filesystem;

// Scripted sessions of about an agent's length (its median is 5 to 6 minutes), four variants.
std::string ScriptedStudy() {
    return R"({
  "name": "scripted pacing", "seed": 15, "devices": 250, "sessions_per_device": 4,
  "scenario": ")" + std::string(GAMESIM_SCENARIOS_DIR) + R"(/long_session.json",
  "population": {"duration": {"lognormal": {"median": 330, "sigma": 0.8}, "min": 30, "max": 600},
                 "hours_between_sessions": {"exponential": {"mean": 20}}, "internet_offline_share": 0.08,
                 "mediation.interstitial.fill": {"uniform": [0.6, 1.0]}, "banner.fill": {"beta": [8, 2]}},
  "variants": [{"name": "interval_30", "remote_config": {"interstitialAd_Interval": 30}},
               {"name": "interval_15", "remote_config": {"interstitialAd_Interval": 15}},
               {"name": "interval_60", "remote_config": {"interstitialAd_Interval": 60}},
               {"name": "interval_120", "remote_config": {"interstitialAd_Interval": 120}}]
})";
}

// Devices of the shipped pacing study that the benchmark plays: about 1,500 app starts.
constexpr int kDevices = 50;

// The shipped pacing study with its first `devices` devices (0: all of them).
std::string PacingStudy(int devices) {
    std::ifstream in(std::string(GAMESIM_SCENARIOS_DIR) + "/studies/pacing.json");
    nlohmann::ordered_json study = nlohmann::ordered_json::parse(in);
    if (devices > 0) study["devices"] = devices;
    return study.dump(2);
}

double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The real seconds each session of the results file played.
std::vector<double> SessionLengths(const std::string& path) {
    std::vector<double> lengths;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT duration FROM sessions", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) lengths.push_back(sqlite3_column_double(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return lengths;
}

std::map<std::string, double> rates;        // study -> sessions per core-second
std::map<std::string, double> meanLengths;  // study -> mean real seconds of a session
std::map<std::string, double> playRates;    // study -> simulated seconds per core-second

void PlayStudy(benchmark::State& state, const std::string& name, const std::string& studyPath) {
    const fs::path dir = fs::temp_directory_path() / ("gamesim_bench_pacing_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    gamesim::batch::BatchOptions options;
    options.studyPath = studyPath;
    options.outPath = (dir / (name + ".db")).string();
    options.force = true;
    options.quiet = true;
    std::FILE* null = std::fopen("/dev/null", "w");
    double cpu = 0.0, wall = 0.0;
    long sessions = 0;
    double played = 0.0;  // simulated seconds
    for (auto _ : state) {
        const double before = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        if (gamesim::batch::RunBatch(options, null, null) != 0) state.SkipWithError("the batch failed");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - before;
        for (double t : SessionLengths(options.outPath)) {
            ++sessions;
            played += t;
        }
    }
    std::fclose(null);
    fs::remove_all(dir);
    rates[name] = static_cast<double>(sessions) / cpu;
    meanLengths[name] = played / static_cast<double>(sessions);
    playRates[name] = played / cpu;
    state.counters["sessions"] = static_cast<double>(sessions);
    state.counters["sessions_per_core_s"] = rates[name];
    state.counters["sessions_per_s"] = static_cast<double>(sessions) / wall;
    state.counters["core_s"] = cpu;
    state.counters["session_s"] = meanLengths[name];
    state.counters["played_s_per_core_s"] = playRates[name];
}

}  // namespace

int main(int argc, char** argv) {
    int devices = kDevices;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--all-devices") devices = 0;
    }
    const std::string tag = std::to_string(::getpid());
    const fs::path pacing = fs::temp_directory_path() / ("gamesim_bench_pacing_" + tag + ".json");
    const fs::path scripted = fs::temp_directory_path() / ("gamesim_bench_scripted_" + tag + ".json");
    std::ofstream(pacing) << PacingStudy(devices);
    std::ofstream(scripted) << ScriptedStudy();
    benchmark::RegisterBenchmark("PacingStudy", [&](benchmark::State& s) { PlayStudy(s, "pacing", pacing.string()); })
        ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ScriptedPacing", [&](benchmark::State& s) { PlayStudy(s, "scripted", scripted.string()); })
        ->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(pacing);
    fs::remove(scripted);
    if (rates.count("pacing") && rates.count("scripted")) {
        std::printf("pacing study: %.1f sessions per core-second, %.0f s a session, %.0f simulated s per core-second\n"
                    "scripted sessions: %.1f sessions per core-second, %.0f s a session, %.0f simulated s per core-second\n"
                    "script/agent: %.2fx per session, %.2fx per simulated second\n",
                    rates["pacing"], meanLengths["pacing"], playRates["pacing"], rates["scripted"], meanLengths["scripted"],
                    playRates["scripted"], rates["scripted"] / rates["pacing"], playRates["scripted"] / playRates["pacing"]);
    }
    return 0;
}
