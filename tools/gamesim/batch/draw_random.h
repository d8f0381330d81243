#pragma once
// The study's random draws are the simulator's named streams (sim/common/draw_random.h).

#include "sim/common/draw_random.h"

namespace gamesim::batch {

using sim::DrawRandom;
using sim::HashText;
using sim::MixBits;

}  // namespace gamesim::batch
