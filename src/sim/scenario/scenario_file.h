#pragma once
// The outside edge of reading a scenario: the file's bytes, through the reader of every input
// file, and where its text stops being JSON, said without quoting the text (a scenario may hold
// the ad account's key).

#include <cstddef>
#include <optional>
#include <string>

#include "sim/scenario/input_file.h"

namespace sim {

struct ScenarioFileText {
    std::optional<std::string> text;
    std::string error;  // "FILE: what is wrong", when there is no text
};

// ReadInputFile for a scenario file.
ScenarioFileText ReadScenarioFile(const std::string& path);

// Where and why `text` is not JSON: "line L, column C (in FIELD): what", FIELD being the member
// it was in (absent at the top level). Empty when the text is JSON.
std::string JsonSyntaxError(const std::string& text);

}  // namespace sim
