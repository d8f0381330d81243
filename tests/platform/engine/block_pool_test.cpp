// The block pool: blocks made one after another lie side by side, a block freed on a thread
// that then ends is not lost, and under AddressSanitizer a freed block cannot be touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/engine/block_pool.h"

namespace engine {
namespace {

// A size no engine type has, so no other test's blocks are waiting in its lists.
constexpr std::size_t kOddSize = 1000;
constexpr std::size_t kOddBlock = 1008;  // rounded up to the pool's grain

TEST(BlockPoolTest, BlocksTakenOneAfterAnotherLieSideBySide) {
    std::vector<char*> blocks;
    std::thread([&blocks] {
        for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<char*>(BlockPool::Take(kOddSize)));
        // Given back on this thread before it ends, in reverse, so the next thread finds them.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) BlockPool::Give(*it, kOddSize);
    }).join();
    for (size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], static_cast<std::ptrdiff_t>(kOddBlock)) << i;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[0]) % 16, 0u);
}

TEST(BlockPoolTest, BlocksFreedOnAThreadThatEndsAreTakenByTheNextThread) {
    // A block taken on one thread and freed on another, which then ends: the block is kept
    // (not lost, not handed back to the heap under a live pointer) and a later thread gets it.
    void* block = nullptr;
    std::thread([&block] { block = BlockPool::Take(kOddSize + 1); }).join();
    std::memset(block, 0x5a, kOddSize + 1);
    std::thread([block] { BlockPool::Give(block, kOddSize + 1); }).join();
    void* again = nullptr;
    std::thread([&again] {
        again = BlockPool::Take(kOddSize + 1);
        std::memset(again, 0, kOddSize + 1);  // the memory is usable
    }).join();
    EXPECT_EQ(again, block);
    BlockPool::Give(again, kOddSize + 1);
}

TEST(BlockPoolTest, AFreedBlockCannotBeTouchedUnderAddressSanitizer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(BlockPool::Take(64));
            BlockPool::Give(const_cast<char*>(block), 64);
            block[8] = 1;
        },
        "use-after-poison");
#else
    GTEST_SKIP() << "only AddressSanitizer sees poisoned memory";
#endif
}

}  // namespace
}  // namespace engine
