#pragma once
// Free lists of small memory blocks by size class, one set per thread, so that things the
// game makes and drops all the time (routine frames, tweens) reuse their memory instead of
// going to the heap every time. A block may be given back on another thread than the one
// that took it: it simply joins that thread's lists.

#include <cstddef>
#include <memory>
#include <new>

namespace engine {

struct BlockPool {
    static void* Take(std::size_t size);
    static void Give(void* block, std::size_t size) noexcept;
};

// A standard allocator over BlockPool, for std::allocate_shared.
template <class T>
struct BlockPoolAllocator {
    using value_type = T;
    BlockPoolAllocator() = default;
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockPoolAllocator<U>&) const { return true; }
};

}  // namespace engine
