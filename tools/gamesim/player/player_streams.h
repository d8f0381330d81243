#pragma once
// The player's random draws: one stream per app start and purpose ("quit", "activity",
// "return", ...), named by the app start's seed, so the same device meets the same draws in
// every variant of a study whatever the game does in between.

#include <cstdint>
#include <string_view>

#include "sim/common/draw_random.h"

namespace gamesim {

inline sim::DrawRandom PlayerStream(uint64_t appStartSeed, std::string_view purpose) {
    return sim::DrawRandom(sim::MixBits(appStartSeed, sim::HashText(purpose)));
}

}  // namespace gamesim
