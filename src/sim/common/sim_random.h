#pragma once
// The simulated back-ends' own mapping of a generator's bits to a number, so that a seed
// gives the same run with any standard library (the standard distributions may differ).

#include <cstdint>
#include <random>

namespace sim {

// A number from [low, high), or `low` when the range is empty.
inline double UniformDraw(std::mt19937_64& random, double low, double high) {
    const double unit = static_cast<double>(random() >> 11) * 0x1.0p-53;
    return high <= low ? low : low + unit * (high - low);
}

}  // namespace sim
