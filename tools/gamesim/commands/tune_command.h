#pragma once
// The commands that run on the system's Python, handed their arguments and this program (which
// plays their batches): `gamesim tune`, the search of the remote settings that earn most within
// the player cost a tune file accepts (Optuna), and `gamesim calibrate`, the population fitted
// to an analytics export (SciPy, statsmodels).

#include <cstdio>
#include <string>
#include <vector>

namespace gamesim {

// Replaces the process with the tuner; returns only when it could not be started (exit code 2,
// after one line on `err`).
int RunTune(const std::vector<std::string>& args, std::FILE* err);
int RunCalibrate(const std::vector<std::string>& args, std::FILE* err);
// `script` with `args`, then --gamesim and this program's path; `command` names it in errors.
int RunPythonTool(const char* command, const std::string& script, const std::vector<std::string>& args, std::FILE* err);

}  // namespace gamesim
