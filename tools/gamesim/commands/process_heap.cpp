#include "gamesim/commands/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace gamesim {

void PrepareHeap(size_t bytes) {
    mallopt(M_ARENA_MAX, 1);
    // Blocks this size come from the heap itself (not a mapping of their own), and a free
    // at its top does not hand the pages back.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes * 2));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes * 4));
    void* block = std::malloc(bytes);
    if (!block) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto to = reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(block);
#ifdef MADV_POPULATE_WRITE
    // An older system refuses the advice: the pages then come one fault at a time, as before.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

}  // namespace gamesim
