#pragma once
// The outside edge of every file gamesim reads as text (a scenario, a study, a trace): the
// file's bytes, taken only from a regular file of a sane size. Anything else is named as what
// it is and never read, so a pipe cannot block a command and a device cannot run it out of
// memory.

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

inline constexpr size_t kInputFileLimit = 16 * 1024 * 1024;  // bytes

struct InputFile {
    std::optional<std::string> text;
    std::string error;  // "FILE: what is wrong", when there is no text
    explicit operator bool() const { return text.has_value(); }
};

// Reads `path` if it is a regular file of at most kInputFileLimit bytes; `what` names the kind
// of file in errors ("scenario file", "study file", "trace"). A missing file is named in full.
InputFile ReadInputFile(const std::string& path, const std::string& what);

// The same checks without the size limit or the read, for a file that another library opens
// (a results file, which SQLite reads a page at a time): why `path` is no regular file to read,
// or nothing when it is one.
std::optional<std::string> CheckInputFile(const std::string& path, const std::string& what);

}  // namespace sim
