// Feeds arbitrary text to the study reader: it must answer a study or an error that names the
// study file, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gamesim/batch/study.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A scenario the study names is looked for where there is none.
    const gamesim::batch::StudyLoad load = gamesim::batch::ParseStudy(text, "fuzz.json", "/nonexistent-fuzz-dir");
    if (!load && load.error.find("fuzz.json") == std::string::npos) __builtin_trap();
    return 0;
}
