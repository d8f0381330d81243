#pragma once
// Reads a trace written as JSON Lines (`gamesim run --trace`) back into its records.

#include <optional>
#include <string>
#include <vector>

#include "sim/trace/trace.h"

namespace gamesim::report {

struct TraceFile {
    std::vector<sim::TraceRecord> records;
    std::string error;  // set when the file cannot be read: names the file and the line
    explicit operator bool() const { return error.empty(); }
};

TraceFile ReadTraceFile(const std::string& path);

// One line of a trace; none when it is not a trace record.
std::optional<sim::TraceRecord> ParseTraceLine(const std::string& line);

}  // namespace gamesim::report
