// store_crash_trials: kills a process that saves the device's store, over and over at seeded
// random moments (a good share of them while the store is first made), and counts the next
// starts that could not open the store or found a save lost or half written.
//   store_crash_trials [--trials N] [--seed S] [--dir DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <CLI/CLI.hpp>

#include "store_crash_trial.h"

int main(int argc, char** argv) {
    CLI::App app{"store_crash_trials: kill -9 trials of the device's store"};
    int trials = 1000;
    uint64_t seed = 1;
    std::string dir = (std::filesystem::temp_directory_path() / "store_crash_trials").string();
    app.add_option("--trials", trials, "how many kills")->check(CLI::Range(1, 1000000));
    app.add_option("--seed", seed, "seed of the kill moments");
    app.add_option("--dir", dir, "where the store is made (emptied first)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "store_crash_trials: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    std::mt19937_64 random(seed);
    int firstStarts = 0, unopened = 0, lost = 0;
    int64_t stored = 0;
    for (int i = 0; i < trials; ++i) {
        store_trials::CrashTrial trial;
        trial.path = dir + "/device.db";
        // A third of the kills come within the first few milliseconds of a first start.
        trial.firstStart = i == 0 || random() % 3 == 0;
        const int64_t window = trial.firstStart ? 8000 : 30000;
        trial.killAfter = std::chrono::microseconds(static_cast<int64_t>(random() % window));
        trial.stored = stored;
        const store_trials::CrashTrialResult result = store_trials::RunCrashTrial(trial);
        firstStarts += trial.firstStart;
        if (!result.opened) ++unopened;
        if (result.opened && !result.intact) ++lost;
        if (!result.detail.empty()) std::fprintf(stderr, "trial %d: %s\n", i + 1, result.detail.c_str());
        stored = result.stored;
        if ((i + 1) % 100 == 0) std::fprintf(stderr, "store_crash_trials: %d of %d kills done\n", i + 1, trials);
    }
    std::filesystem::remove_all(dir, ec);
    std::printf("store crash trials: %d kills (%d during a first start): %d stores that did not open, %d saves lost or "
                "half written\n",
                trials, firstStarts, unopened, lost);
    return unopened + lost == 0 ? 0 : 1;
}
