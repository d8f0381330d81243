/*
 * Turns a 64-bit state into random draws: NextWord steps the state by a fixed constant and mixes
 * it, Uniform keeps 53 bits of that word, and the other distributions are built on Uniform. How
 * many words a draw takes, and in what order, is therefore part of the result: one more or one
 * fewer Uniform call shifts every later draw from the same object.
 */
#include "sim/common/draw_random.h"

#include <cmath>
#include <numbers>

namespace sim {

uint64_t MixBits(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The + 1 makes b = 0 add a non-zero step too.
uint64_t MixBits(uint64_t a, uint64_t b) { return MixBits(MixBits(a) + 0x9e3779b97f4a7c15ULL * (b + 1)); }

uint64_t HashText(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

uint64_t DrawRandom::NextWord() {
    state_ += 0x9e3779b97f4a7c15ULL;
    return MixBits(state_);
}

double DrawRandom::Uniform() { return static_cast<double>(NextWord() >> 11) * 0x1.0p-53; }

double DrawRandom::Normal() {
    const double u1 = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
    const double u2 = Uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double DrawRandom::Gamma(double shape) {
    if (shape < 1.0) {
        // Boost a shape below one and scale back down.
        const double u = 1.0 - Uniform();
        // Shape 0.5 draws Gamma(1.5) and multiplies it by u squared.
        return Gamma(shape + 1.0) * std::pow(u, 1.0 / shape);
    }
    const double d = shape - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        double x, v;
        do {
            x = Normal();
            v = 1.0 + c * x;
        } while (v <= 0.0);
        v = v * v * v;
        const double u = 1.0 - Uniform();
        if (std::log(u) < 0.5 * x * x + d - d * v + d * std::log(v)) return d * v;
    }
}

double DrawRandom::Exponential(double mean) { return -mean * std::log(1.0 - Uniform()); }

}  // namespace sim
