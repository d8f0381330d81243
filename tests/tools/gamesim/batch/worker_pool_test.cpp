/*
 * Plays six devices on three workers and records what the pool passes to its commit callback, once
 * with every commit accepted and once with a refusal at device 3.
 */
#include "gamesim/batch/worker_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {
namespace {

// The pool hands its commit the devices in order, however the workers finish, and stops at
// the first commit that fails.
TEST_F(BatchTest, ThePoolCommitsInDeviceOrderAndStopsAtAFailedCommit) {
    const StudyLoad load = LoadStudyFile(Write("small.json", kSmallStudy));
    ASSERT_TRUE(load) << load.error;
    const std::vector<int> devices{0, 1, 2, 3, 4, 5};
    // No device is numbered -1, so that round commits everything.
    for (const int failAt : {-1, 3}) {
        SCOPED_TRACE(failAt);
        std::vector<int> committed;
        int played = 0;
        bool calledAfterFailing = false, failed = false;
        const PoolRun run = PlayOnWorkers(
            *load.study, devices, 3,
            [&](const std::vector<const results::DeviceRows*>& group) {
                // Read before failed is updated, so it turns true only if the pool calls again
                // after a refusal.
                calledAfterFailing = calledAfterFailing || failed;
                for (const int d : DevicesOf(group)) failed = failed || d == failAt;
                if (failed) return false;
                for (const int d : DevicesOf(group)) committed.push_back(d);
                return true;
            },
            [&](const results::DeviceRows&) { ++played; });
        EXPECT_EQ(run.ok, failAt < 0) << run.error;
        EXPECT_FALSE(calledAfterFailing);
        if (failAt < 0) {
            EXPECT_EQ(committed, devices);
            EXPECT_EQ(played, 6);
        } else {
            EXPECT_TRUE(failed);
            // What was committed must be an unbroken run from device 0. It is at most devices 0, 1
            // and 2, and fewer if device 3 shares a group with some of them, as a refused group is
            // dropped whole.
            EXPECT_EQ(committed, std::vector<int>(devices.begin(), devices.begin() + static_cast<long>(committed.size())));
            EXPECT_LE(committed.size(), 3u);
        }
    }
}

}  // namespace
}  // namespace gamesim::batch::testing
