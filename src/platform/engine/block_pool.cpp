#include "platform/engine/block_pool.h"

#include <array>
#include <utility>

namespace engine {

namespace {

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 16;          // blocks up to 1 KiB are pooled
constexpr std::size_t kMaxFreePerClass = 4096;  // beyond this a given-back block goes to the heap

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::size_t, kClasses> counts{};
    bool closed = false;  // the thread is ending: blocks go straight back to the heap
    ~Lists() {
        closed = true;
        for (FreeBlock* head : heads) {
            while (head) ::operator delete(std::exchange(head, head->next));
        }
    }
};

thread_local Lists lists;

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* BlockPool::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses || lists.closed) return ::operator new(size);
    if (FreeBlock* block = lists.heads[c]) {
        lists.heads[c] = block->next;
        --lists.counts[c];
        return block;
    }
    return ::operator new((c + 1) * kGrain);
}

void BlockPool::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses || lists.closed || lists.counts[c] >= kMaxFreePerClass) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.heads[c];
    lists.heads[c] = free;
    ++lists.counts[c];
}

}  // namespace engine
