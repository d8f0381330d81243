#pragma once
// The heap of a process that plays one app start: made ready in one go at its start.

#include <cstddef>

namespace gamesim {

// One app start grows the heap to about half a megabyte a page at a time, and each new page
// is a fault of its own (about a third of such a process's faults). This grows the heap by
// `bytes` at once and has the system map those pages in one call; the allocator keeps them
// for the session rather than giving them back. It also keeps the SDK thread's allocations in
// the main heap, instead of an arena of its own that the thread would map and fault in.
// Memory only: what the program does is the same.
void PrepareHeap(size_t bytes);

}  // namespace gamesim
