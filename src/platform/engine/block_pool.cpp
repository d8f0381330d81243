#include "platform/engine/block_pool.h"

#include <array>
#include <utility>

namespace engine {

namespace {

constexpr std::size_t kGrain = 64;
// Pooled blocks start on a cache line, so a small block touches as few lines as it can.
constexpr std::align_val_t kAlign{64};
constexpr std::size_t kClasses = 16;          // blocks up to 1 KiB are pooled
constexpr std::size_t kMaxFreePerClass = 1 << 16;  // beyond this a given-back block goes to the heap

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::size_t, kClasses> counts{};
    bool closed = false;  // the thread is ending: blocks go straight back to the heap
    ~Lists() {
        closed = true;
        for (FreeBlock*& head : heads) {
            while (head) ::operator delete(std::exchange(head, head->next), kAlign);
        }
    }
};

thread_local Lists lists;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* BlockPool::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses) return ::operator new(size);
    if (FreeBlock* block = lists.heads[c]) {
        lists.heads[c] = block->next;
        --lists.counts[c];
        return block;
    }
    return ::operator new((c + 1) * kGrain, kAlign);
}

void BlockPool::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses) {
        ::operator delete(block);
        return;
    }
    if (lists.closed || lists.counts[c] >= kMaxFreePerClass) {
        ::operator delete(block, kAlign);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.heads[c];
    lists.heads[c] = free;
    ++lists.counts[c];
}

}  // namespace engine
