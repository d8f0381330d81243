/*
 * Runs 40 kill trials in a row on one database path, each told what the trial before it left
 * stored.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "store_crash_trial.h"
#include "store_files.h"

namespace engine {
namespace {

// A few dozen of the kill -9 trials that tools/store_trials runs by the thousand.
TEST(SqliteKeyValueStoreCrash, AProcessKilledWhileSavingLeavesTheLastSaveOrTheOneInFlight) {
    testing::TempDir dir;
    // A fixed seed repeats the same sequence of kill delays on every run.
    std::mt19937 random(15);
    int64_t stored = 0;
    for (int i = 0; i < 40; ++i) {
        store_trials::CrashTrial trial;
        trial.path = dir.File("device.db");
        trial.firstStart = i % 2 == 0;
        // Even trials are first starts, killed within 8 ms; the others get up to 30 ms.
        trial.killAfter = std::chrono::microseconds(random() % (trial.firstStart ? 8000 : 30000));
        trial.stored = stored;
        SCOPED_TRACE("trial " + std::to_string(i + 1) + (trial.firstStart ? ", a first start" : "") + ", killed after " +
                     std::to_string(trial.killAfter.count()) + " us");
        const store_trials::CrashTrialResult result = store_trials::RunCrashTrial(trial);
        // Stops the test at once, since later trials build on this result.
        ASSERT_TRUE(result.opened) << result.detail;
        EXPECT_TRUE(result.intact) << result.detail;
        stored = result.stored;
    }
}

}  // namespace
}  // namespace engine
