#pragma once
// The study commands of gamesim: `batch` plays a study (or one shard of it) into a results
// file, `merge` joins the shard files of one study, `summary` prints a results file's
// summary again (as text or JSON). Exit codes: 0 done, 1 the batch stopped part-way (what was committed is
// kept), 2 a study, shard or results file that cannot be used (nothing was run or written).

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gamesim::batch {

// The most worker processes a batch starts.
inline constexpr int kMostJobs = 1024;

struct BatchOptions {
    std::string studyPath;
    std::string outPath;  // empty: the study's name with ".db", beside the study
    std::optional<int> jobs;  // 1 to kMostJobs; none: the cores this process may use
    std::string shard;        // "", "I/N" or "auto"
    bool resume = false;
    bool force = false;
    bool quiet = false;
    bool progress = false;  // standard error is a terminal
    std::string htmlPath;   // the study page, once the batch is done
    std::string summaryJsonPath;  // the summary as JSON, once the batch is done
    std::string exportDir;  // the analytics export of what the devices' SDK received, once the batch is done
};

int RunBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);
// `exportDir`: also writes the analytics export of the merged devices there (the shards must have
// been played with --export-analytics).
int RunMerge(const std::string& outPath, const std::vector<std::string>& shardPaths, bool force, std::FILE* out, std::FILE* err,
             const std::string& exportDir = "");
// `json`: the summary as JSON instead of text; `by`: the paired differences per segment of
// that population field instead of the whole summary.
int RunSummary(const std::string& path, bool json, std::FILE* out, std::FILE* err, const std::string& by = "");
// Several files of one panel: their variants side by side, each paired against the first file's
// first variant (`by` takes one file only).
int RunSummary(const std::vector<std::string>& paths, bool json, std::FILE* out, std::FILE* err, const std::string& by = "");

}  // namespace gamesim::batch
