#pragma once
// `gamesim replay`: plays one device of a study again under one variant, exactly as the batch
// played it (from the study and the scenario the results file holds, and the device's draws
// as stored), prints the summary of each of its app starts and says whether every row it
// makes equals the batch's. One app start (`--session`) can be written out as a trace, a
// session page and a JSON summary. Exit codes: 0 the rows are equal, 1 they differ, 2 a
// results file, device, variant or output that cannot be used (nothing was played).

#include <cstdio>
#include <optional>
#include <string>

namespace gamesim {

struct ReplayOptions {
    std::string resultsPath;
    int device = 0;
    std::string variant;
    std::optional<int> session;  // the app start to print and write out; none: print every one
    std::string tracePath;
    std::string htmlPath;
    std::string summaryJsonPath;
};

int RunReplay(const ReplayOptions& options, std::FILE* out, std::FILE* err);

}  // namespace gamesim
