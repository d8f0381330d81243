// Feeds arbitrary text to the scenario reader: it must answer a scenario or an error naming
// the field, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const sim::ScenarioLoad load = sim::ParseScenario(text, "fuzz.json");
    if (!load && load.error.rfind("fuzz.json: ", 0) != 0) __builtin_trap();
    return 0;
}
