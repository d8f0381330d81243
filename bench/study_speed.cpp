// How fast `gamesim batch` plays a fixed study: sessions per second at one worker process and
// at one per core, the scaling ratio between the two, and the peak memory of one worker.
//
//   cmake --build --preset default --target bench_study_speed
//   ./build/default/bench/bench_study_speed
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "gamesim/commands/batch_command.h"
#include "gamesim/batch/worker_pool.h"

namespace {

namespace fs = std::filesystem;

// 450 devices x 2 app starts x 2 variants of the built-in session, two minutes each: about
// 30 devices a worker at 15 workers, so that what a study costs once (making the results
// file, starting the workers, the last devices finishing one by one) weighs little, as in a
// study of thousands of devices.
constexpr int kSessions = 450 * 2 * 2;
constexpr const char* kStudy = R"({
  "name": "bench", "seed": 1, "devices": 450, "sessions_per_device": 2,
  "population": {"duration": {"uniform": [110, 130]}, "mediation.interstitial.fill": {"uniform": [0.5, 1.0]},
                 "banner.fill": {"beta": [8, 2]}},
  "variants": [{"name": "control"}, {"name": "interval_40", "remote_config": {"interstitialAd_Interval": 40}}]
})";

std::map<int, double> rates;  // jobs -> sessions per second

void PlayStudy(benchmark::State& state) {
    const int jobs = state.range(0) == 0 ? gamesim::batch::AvailableCores() : static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("gamesim_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "study.json") << kStudy;
    gamesim::batch::BatchOptions options;
    options.studyPath = (dir / "study.json").string();
    options.outPath = (dir / "results.db").string();
    options.jobs = jobs;
    options.force = true;
    options.quiet = true;
    std::FILE* null = std::fopen("/dev/null", "w");
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (gamesim::batch::RunBatch(options, null, null) != 0) state.SkipWithError("the batch failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::fclose(null);
    fs::remove_all(dir);
    const double rate = static_cast<double>(kSessions) * static_cast<double>(state.iterations()) / seconds;
    rates[jobs] = rate;
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["jobs"] = jobs;
    state.counters["sessions_per_s"] = rate;
    state.counters["worker_peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // the largest worker so far
}
BENCHMARK(PlayStudy)->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rates.count(1) && rates.size() > 1) {
        const auto& [jobs, rate] = *rates.rbegin();
        std::printf("scaling: %.2fx the one-worker rate with %d workers (%.2f per worker)\n", rate / rates[1], jobs,
                    rate / rates[1] / jobs);
    }
    return 0;
}
