// Feeds arbitrary text to the study reader: it must answer a study or an error that names the
// study file, never crash or hang. What follows the first zero byte of the input, if any, is
// the file scenario.json beside the study, so that a study naming it reads a scenario from a
// path as well.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamesim/batch/study.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder a process, removed when the process ends.
    static const struct Scratch {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("study_parser_fuzz_" + std::to_string(::getpid()));
        Scratch() { std::filesystem::create_directories(dir); }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } scratch;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string scenario = (scratch.dir / "scenario.json").string();
    std::error_code ignored;
    std::filesystem::remove(scenario, ignored);
    if (zero != std::string::npos) std::ofstream(scenario, std::ios::binary) << input.substr(zero + 1);

    const gamesim::batch::StudyLoad load = gamesim::batch::ParseStudy(text, "fuzz.json", scratch.dir.string());
    if (!load && load.error.find("fuzz.json") == std::string::npos) __builtin_trap();
    return 0;
}
