#pragma once
// The outside edge of reading a scenario: the file's bytes, taken only from a regular file of a
// sane size, and where its text stops being JSON, said without quoting the text (a scenario may
// hold the ad account's key).

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

inline constexpr size_t kScenarioFileLimit = 16 * 1024 * 1024;  // bytes

struct ScenarioFileText {
    std::optional<std::string> text;
    std::string error;  // "FILE: what is wrong", when there is no text
};

// Reads `path` if it is a regular file of at most kScenarioFileLimit bytes. A directory, a pipe,
// a device or a socket is named as what it is and never read, so nothing blocks or runs away.
ScenarioFileText ReadScenarioFile(const std::string& path);

// Where and why `text` is not JSON: "line L, column C (in FIELD): what", FIELD being the member
// it was in (absent at the top level). Empty when the text is JSON.
std::string JsonSyntaxError(const std::string& text);

}  // namespace sim
