#pragma once
// Checks of the values given on gamesim's command line: the same ranges as a scenario file, and
// messages that quote what was typed rather than a number as CLI11 would print it.

#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace gamesim {

// A whole number from 0 to 2^64 - 1, as "seed" in a scenario file.
CLI::Validator SeedCheck();
// A number of seconds from 0 to the longest session a scenario may ask for.
CLI::Validator DurationCheck();
// A whole number from `low` to `high` (--jobs).
CLI::Validator WholeNumberCheck(int low, int high);
// One of `names` (name, the text the option reads it as): "--java: expected stand-in or jvm, got \"x\"".
CLI::Validator NameCheck(const std::vector<std::pair<std::string, std::string>>& names);

}  // namespace gamesim
