// Feeds arbitrary bytes to `gamesim summary` and `gamesim report` as a study's results file:
// opening it either refuses it with an error or reads it whole, and the summary and the
// JSON summary are made from whatever its rows hold. Nothing may crash.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamesim/results/results_file.h"
#include "gamesim/results/study_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file a process, written over for each input and removed when the process ends.
    static const struct Scratch {
        std::string path =
            (std::filesystem::temp_directory_path() / ("results_file_fuzz_" + std::to_string(::getpid()) + ".db")).string();
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string error;
    const auto file = gamesim::results::ResultsFile::Open(path, error);
    if (!file) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    (void)file->Placements();
    (void)file->Outcomes();
    (void)file->Devices();
    const auto model = gamesim::results::SummariseStudy(*file);
    (void)gamesim::results::StudySummaryText(model);
    (void)gamesim::results::StudySummaryJson(model).dump();
    return 0;
}
