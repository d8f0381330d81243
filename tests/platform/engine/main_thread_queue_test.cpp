#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/engine_fixture.h"

namespace {

class PostingFromOtherThreadsTest : public EngineTest {};

}  // namespace

// Under ThreadSanitizer this also shows that posting never races with the drain.
TEST_F(PostingFromOtherThreadsTest, ActionsPostedWhileTheMainLoopDrainsAllRunOnceOnTheMainThread) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<int> runs(kThreads * kEach, 0);  // touched by the main thread only
    int offMainThread = 0;
    std::atomic<int> finished{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const int index = t * kEach + i;
                E().Post([&runs, &offMainThread, mainThread, index] {
                    ++runs[index];
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                });
            }
            finished.fetch_add(1);
        });
    }
    // The main loop keeps ticking while they post; a bound keeps a lost action from hanging.
    int frames = 0;
    while ((finished.load() < kThreads || E().GetMainThreadQueue().Pending() > 0) && frames < 1'000'000) {
        Frames(1);
        ++frames;
    }
    for (auto& poster : posters) poster.join();
    Frames(1);

    EXPECT_EQ(runs, std::vector<int>(kThreads * kEach, 1));
    EXPECT_EQ(offMainThread, 0);
}
