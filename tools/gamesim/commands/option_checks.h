#pragma once
// Checks of the values given on gamesim's command line: the same ranges as a scenario file, and
// messages that quote what was typed rather than a number as CLI11 would print it.

#include <CLI/CLI.hpp>

namespace gamesim {

// A whole number from 0 to 2^64 - 1, as "seed" in a scenario file.
CLI::Validator SeedCheck();
// A number of seconds from 0 to the longest session a scenario may ask for.
CLI::Validator DurationCheck();
// A whole number from `low` to `high` (--jobs).
CLI::Validator WholeNumberCheck(int low, int high);

}  // namespace gamesim
