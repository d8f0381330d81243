// Feeds arbitrary bytes to the readers of a study's results file, as `gamesim summary`,
// `gamesim report`, `gamesim merge` and `gamesim batch --resume` read it: opening it either
// refuses it with an error or reads it whole, and the summary and the figures of the study page
// (text and JSON) are made from whatever its rows hold. A merge of it writes a file with exactly its rows or
// none; a resume that refuses it leaves it as it was. Nothing may crash.
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gamesim/commands/batch_command.h"
#include "gamesim/results/results_file.h"
#include "gamesim/results/study_summary.h"

namespace {

// The study fuzz/smoke makes its seed from, so that a mutated seed is of the same study and a
// resume gets past the study's hash.
constexpr const char* kTinyStudy =
    R"({"name": "tiny", "seed": 5, "devices": 3, "sessions_per_device": 2, "population": {"duration": {"uniform": [30, 60]}},
 "variants": [{"name": "control"}, {"name": "interval_40", "remote_config": {"interstitialAd_Interval": 40}}]}
)";

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Remove(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-journal", ".new", ".partial", ".partial.new"}) std::filesystem::remove(path + suffix, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder a process, written over for each input and removed when the process ends.
    static const struct Scratch {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("results_file_fuzz_" + std::to_string(::getpid()));
        Scratch() {
            std::filesystem::create_directories(dir);
            std::ofstream((dir / "tiny-study.json").string()) << kTinyStudy;
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } scratch;
    const std::string path = (scratch.dir / "results.db").string();
    const std::string merged = (scratch.dir / "merged.db").string();
    const std::string image(reinterpret_cast<const char*>(data), size);
    Remove(path);
    Remove(merged);
    std::ofstream(path, std::ios::binary) << image;

    std::string error;
    {
        const auto file = gamesim::results::ResultsFile::Open(path, error);
        if (!file) {
            if (error.empty()) __builtin_trap();
        } else {
            (void)file->Placements(error);
            (void)file->Outcomes(error);
            (void)file->Devices(error);
            if (const auto model = gamesim::results::SummariseStudy(*file, error)) {
                (void)gamesim::results::StudySummaryText(*model);
                (void)gamesim::results::StudySummaryJson(*model).dump();
            }
        }
    }

    std::FILE* null = std::fopen("/dev/null", "w");
    const std::string before = Bytes(path);
    if (gamesim::batch::RunMerge(merged, {path}, false, null, null) == 0) {
        const auto from = gamesim::results::ResultsFile::Open(path, error);
        const auto to = gamesim::results::ResultsFile::Open(merged, error);
        if (!from || !to) __builtin_trap();
        const auto fromRows = from->Devices(error);
        const auto toRows = to->Devices(error);
        if (!fromRows || !toRows || fromRows->size() != toRows->size()) __builtin_trap();
    } else if (std::filesystem::exists(merged)) {
        __builtin_trap();
    }

    gamesim::batch::BatchOptions resume;
    resume.studyPath = (scratch.dir / "tiny-study.json").string();
    resume.outPath = path;
    resume.resume = true;
    resume.quiet = true;
    resume.jobs = 1;
    if (gamesim::batch::RunBatch(resume, null, null) == 2 && Bytes(path) != before) __builtin_trap();
    std::fclose(null);
    return 0;
}
