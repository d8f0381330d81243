#pragma once
// Random draws named by what they are for. Every draw comes from its own stream, named by a
// seed and a purpose (a study's device and field, a player's app start and decision), so a
// draw stays the same whatever else is drawn, in whichever process, in every variant. The
// generator and the distributions are written out here rather than taken from the standard
// library, whose distributions may differ between library versions.

#include <cstdint>
#include <string_view>

namespace sim {

// SplitMix64's finaliser: one well-mixed word from another.
uint64_t MixBits(uint64_t value);
// A word that stands for both words (order matters).
uint64_t MixBits(uint64_t a, uint64_t b);
// FNV-1a of a text: the stream name of a field or a purpose.
uint64_t HashText(std::string_view text);

class DrawRandom {
public:
    explicit DrawRandom(uint64_t stream) : state_(stream) {}
    uint64_t NextWord();
    // In [0, 1).
    double Uniform();
    // Standard normal (Box-Muller, one of the pair).
    double Normal();
    // Gamma with this shape and scale 1 (Marsaglia and Tsang).
    double Gamma(double shape);
    // Exponential with this mean, by the inverse transform (0 for a mean of 0).
    double Exponential(double mean);

private:
    uint64_t state_;
};

}  // namespace sim
