#pragma once
// A study's analytics export on disk, in the shape of the analytics service's daily warehouse
// export: one file per day (`events_YYYYMMDD.json`, the day in UTC), newline-delimited JSON,
// the rows of every device of that day in time order (devices by index within a microsecond).
// A study of one variant writes its days into the folder itself; one of several variants gives
// each variant a folder of its own in it (named after the variant), since every variant plays
// the same devices. The folder is made whole beside its place and moved there, so it is never
// seen half written; an earlier export in it is replaced.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gamesim/results/results_file.h"

namespace gamesim::exporting {

// The variant folders, in the study's order ("" each for a study of one variant).
std::vector<std::string> VariantFolders(const std::vector<std::string>& variants);

// The part of a study an export holds. A shard's day files are named after it
// (`events_YYYYMMDD_shard-I-of-N.json`), so that no shard takes another's export for its own.
struct ExportShard {
    int index = 0;
    int count = 1;
};

// What is wrong with `dir` as the place of an export of a study of these variants, before any
// play: it must be missing (in a folder that is there), empty, or hold an earlier export of the
// same shard and nothing else. None when it will do.
std::optional<std::string> ExportFolderProblem(const std::string& dir, const std::vector<std::string>& variants,
                                               const ExportShard& shard = {});

struct ExportWritten {
    size_t files = 0;
    size_t rows = 0;
};

// Writes the export of every committed device of `file` (of the shard it holds) to `dir`. None, with `error` set, when it
// cannot (then `dir` is as it was).
std::optional<ExportWritten> WriteExportFolder(const std::string& dir, const results::ResultsFile& file, std::string& error);

}  // namespace gamesim::exporting
