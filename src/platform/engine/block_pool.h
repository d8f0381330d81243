#pragma once
// Free lists of small memory blocks by size class, one set per thread, so that things the
// game makes and drops all the time (scene objects, components, their lifetimes, routine
// frames, tweens) reuse their memory instead of going to the heap every time.
//
// New blocks are cut one after another from larger slabs, so things made one after another
// lie side by side in memory, as the frame's walks visit them. A block may be given back on
// another thread than the one that took it: it simply joins that thread's lists. When a
// thread ends, its free blocks go to a shared depot that the other threads draw from; slabs
// are never handed back to the heap.
//
// Under AddressSanitizer a free block is poisoned, so a use after free is still reported.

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

// Class-level allocation through the pool, for a base class whose subclasses are made and
// dropped often. Over-aligned subclasses go to the heap with their alignment. Under
// AddressSanitizer they all do: a pool hands a freed block out again at once, and the
// sanitizer's own heap keeps it unused for a while, so a dangling pointer to an object
// is found even when more objects were made since.
struct PooledAllocation {
#if defined(__SANITIZE_ADDRESS__)
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block, std::size_t) noexcept { ::operator delete(block); }
#else
    static void* operator new(std::size_t size) { return BlockPool::Take(size); }
    static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Give(block, size); }
#endif
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    // The global sized forms are not declared where sized deallocation is off (clang before 16).
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(block, align);
    }
};

}  // namespace engine
