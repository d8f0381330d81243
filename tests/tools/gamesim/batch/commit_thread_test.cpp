/*
 * Drives CommitThread with callbacks that record or refuse each group of rows, to pin down how
 * added rows are grouped and what Add() and Finish() return afterwards. Two promises hold the
 * first commit open, so the grouping does not depend on timing.
 */
#include "gamesim/batch/commit_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {
namespace {

results::DeviceRows Device(int device) {
    results::DeviceRows rows;
    rows.device = device;
    return rows;
}

TEST(CommitThread, WhatComesInDuringACommitGoesInTheNextGroupAndFinishWaitsForAll) {
    std::promise<void> entered, release;
    std::vector<std::vector<int>> groups;  // the commit thread's own until Finish() returns
    // `first` lives inside the lambda, so only the first call blocks; a second set_value() on
    // `entered` would throw.
    CommitThread writer([&, first = true](const std::vector<const results::DeviceRows*>& group) mutable {
        groups.push_back(DevicesOf(group));
        if (first) {
            first = false;
            entered.set_value();
            release.get_future().wait();
        }
        return true;
    });
    ASSERT_TRUE(writer.Add(Device(0)));
    // Waits until device 0 is being committed alone; otherwise devices 1 to 4 could join its
    // group.
    entered.get_future().wait();
    for (int d = 1; d <= 4; ++d) ASSERT_TRUE(writer.Add(Device(d)));
    release.set_value();
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(groups, (std::vector<std::vector<int>>{{0}, {1, 2, 3, 4}}));
    EXPECT_FALSE(writer.Add(Device(5))) << "nothing is taken after Finish()";
}

TEST(CommitThread, AFailedCommitIsTheLastOneAndEveryLaterAddIsRefused) {
    int calls = 0;
    CommitThread writer([&](const std::vector<const results::DeviceRows*>&) {
        ++calls;
        return false;
    });
    ASSERT_TRUE(writer.Add(Device(0)));
    writer.Add(Device(1));  // taken or refused, depending on whether the failure came first
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(writer.Add(Device(2)));
}

}  // namespace
}  // namespace gamesim::batch::testing
