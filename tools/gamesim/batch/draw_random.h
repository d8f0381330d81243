#pragma once
// The random draws of a study. Every draw comes from its own stream, named by the study's
// seed, the device's index, what is drawn and (where it varies) the app start, so a device
// draws the same whatever else the study holds, in whichever process plays it, in every
// variant. The generator and the distributions are written out here rather than taken from
// the standard library, whose distributions may differ between library versions.

#include <cstdint>
#include <string_view>

namespace gamesim::batch {

// SplitMix64's finaliser: one well-mixed word from another.
uint64_t MixBits(uint64_t value);
// A word that stands for both words (order matters).
uint64_t MixBits(uint64_t a, uint64_t b);
// FNV-1a of a text: the stream name of a field.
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

private:
    uint64_t state_;
};

}  // namespace gamesim::batch
