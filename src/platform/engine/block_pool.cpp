#include "platform/engine/block_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ENGINE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ENGINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ENGINE_POISON(p, n) ((void)(p), (void)(n))
#define ENGINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

namespace {

// Sizes are rounded up to a multiple of the grain (the alignment the heap gives too).
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB are pooled
// Slabs start on a cache line, so blocks whose size is a multiple of 64 do too.
constexpr std::align_val_t kSlabAlign{64};
// A thread's first slab of a class is small (most threads take few blocks); each next one
// is twice as large, up to this.
constexpr std::size_t kFirstSlab = 4 << 10;
constexpr std::size_t kLargestSlab = 64 << 10;
static_assert(kFirstSlab >= kClasses * kGrain, "a slab holds at least one block of the largest class");

struct FreeBlock {
    FreeBlock* next;
};

constexpr std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
constexpr std::size_t BlockSize(std::size_t c) { return (c + 1) * kGrain; }

// The free list's link lives in the free block, which is poisoned: open it to follow it.
FreeBlock* NextOf(FreeBlock* block) {
    ENGINE_UNPOISON(block, sizeof(FreeBlock));
    FreeBlock* next = block->next;
    ENGINE_POISON(block, sizeof(FreeBlock));
    return next;
}

// Blocks whose thread has ended, for any thread to take; and every slab, so that nothing
// the pool holds counts as leaked.
struct Depot {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> heads{};
    std::array<std::atomic<std::size_t>, kClasses> counts{};  // read without the lock first
    std::vector<void*> slabs;

    void Put(FreeBlock* first, FreeBlock* last, std::size_t count, std::size_t c) {
        std::lock_guard lock(mutex);
        ENGINE_UNPOISON(last, sizeof(FreeBlock));
        last->next = heads[c];
        ENGINE_POISON(last, sizeof(FreeBlock));
        heads[c] = first;
        counts[c].fetch_add(count, std::memory_order_relaxed);
    }
    FreeBlock* TakeOne(std::size_t c) {
        if (counts[c].load(std::memory_order_relaxed) == 0) return nullptr;
        std::lock_guard lock(mutex);
        FreeBlock* block = heads[c];
        if (!block) return nullptr;
        heads[c] = NextOf(block);
        counts[c].fetch_sub(1, std::memory_order_relaxed);
        return block;
    }
    char* NewSlab(std::size_t bytes) {
        auto* slab = static_cast<char*>(::operator new(bytes, kSlabAlign));
        std::lock_guard lock(mutex);
        slabs.push_back(slab);
        return slab;
    }
};

// Made once and never destroyed: blocks may be given back while the process ends.
Depot& TheDepot() {
    static Depot* depot = new Depot;
    return *depot;
}

struct Lists {
    std::array<FreeBlock*, kClasses> heads{};
    // The slab each class is being cut from: the next block and the slab's end.
    std::array<char*, kClasses> cursor{};
    std::array<char*, kClasses> end{};
    std::array<std::size_t, kClasses> nextSlab{};
    bool closed = false;  // the thread is ending: blocks go to the depot

    ~Lists() {
        closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            FreeBlock* first = std::exchange(heads[c], nullptr);
            if (!first) continue;
            std::size_t count = 1;
            FreeBlock* last = first;
            for (FreeBlock* next; (next = NextOf(last)) != nullptr; last = next) ++count;
            TheDepot().Put(first, last, count, c);
        }
    }

    void* Cut(std::size_t c) {
        const std::size_t size = BlockSize(c);
        if (end[c] - cursor[c] < static_cast<std::ptrdiff_t>(size)) {
            const std::size_t bytes = nextSlab[c] ? nextSlab[c] : kFirstSlab;
            nextSlab[c] = std::min(bytes * 2, kLargestSlab);
            cursor[c] = TheDepot().NewSlab(bytes);
            end[c] = cursor[c] + bytes;
            ENGINE_POISON(cursor[c], bytes);
        }
        return std::exchange(cursor[c], cursor[c] + size);
    }
};

thread_local Lists lists;

}  // namespace

void* BlockPool::Take(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses) return ::operator new(size);
    void* block;
    if (FreeBlock* free = lists.heads[c]) {
        lists.heads[c] = NextOf(free);
        block = free;
    } else if (FreeBlock* kept = TheDepot().TakeOne(c)) {
        block = kept;
    } else if (lists.closed) {
        block = ::operator new(BlockSize(c));  // joins the depot when given back
    } else {
        block = lists.Cut(c);
    }
    ENGINE_UNPOISON(block, BlockSize(c));
    return block;
}

void BlockPool::Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (size == 0 || c >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    if (lists.closed) {
        ENGINE_POISON(block, BlockSize(c));
        TheDepot().Put(free, free, 1, c);
        return;
    }
    free->next = lists.heads[c];
    lists.heads[c] = free;
    ENGINE_POISON(block, BlockSize(c));
}

}  // namespace engine
