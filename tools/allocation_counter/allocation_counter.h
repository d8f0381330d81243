#pragma once
// Counts heap allocations made through operator new, on every thread, for the benchmarks
// and for the test that holds a steady frame to no allocation. Linking
// allocation_counter.cpp into a program replaces its global operator new.

#include <cstdint>

namespace allocation_counter {

// Allocations since the program started.
uint64_t Count();

}  // namespace allocation_counter
