#pragma once
// `gamesim tune`: the search of the remote settings that earn most within the player cost a
// tune file accepts. The search runs on the system's Python (Optuna); this command hands it
// the tune's arguments and this program, which plays every trial's batch.

#include <cstdio>
#include <string>
#include <vector>

namespace gamesim {

// Replaces the process with the tuner; returns only when it could not be started (exit code 2,
// after one line on `err`).
int RunTune(const std::vector<std::string>& args, std::FILE* err);

}  // namespace gamesim
