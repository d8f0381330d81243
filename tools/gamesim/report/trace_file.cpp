/*
 * Turns JSON Lines text back into trace records. ReadTraceFile loads the file whole, cuts it into
 * lines and passes each line that is not blank to ParseTraceLine; the first line that fails ends
 * the read, so a caller gets either every record in file order or an error with no records.
 */
#include "gamesim/report/trace_file.h"

#include <sstream>

#include "sim/scenario/input_file.h"

namespace gamesim::report {

std::optional<sim::TraceRecord> ParseTraceLine(const std::string& line) {
    // With exceptions switched off a syntax error yields a discarded value, which the next test
    // turns into nullopt instead of a throw.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto frame = json.find("frame"), t = json.find("t"), rt = json.find("rt"), kind = json.find("kind");
    if (frame == json.end() || t == json.end() || rt == json.end() || kind == json.end() || !frame->is_number_integer() ||
        !t->is_number() || !rt->is_number() || !kind->is_string()) {
        return std::nullopt;
    }
    sim::TraceRecord record;
    record.frame = frame->get<int64_t>();
    record.t = t->get<double>();
    record.rt = rt->get<double>();
    record.kind = kind->get<std::string>();
    record.fields = nlohmann::ordered_json::object();
    for (const auto& [key, value] : json.items()) {
        if (key != "frame" && key != "t" && key != "rt" && key != "kind") record.fields[key] = value;
    }
    return record;
}

TraceFile ReadTraceFile(const std::string& path) {
    TraceFile file;
    sim::InputFile input = sim::ReadInputFile(path, "trace");
    if (!input) {
        file.error = std::move(input.error);
        return file;
    }
    std::istringstream in(std::move(*input.text));
    std::string line;
    // Blank lines are skipped but still counted, so the number in the error is the line's place in
    // the file.
    for (size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        auto record = ParseTraceLine(line);
        if (!record) {
            file.error = path + ": line " + std::to_string(number) + ": not a trace record";
            // The good records before the bad line go too, so a cut trace is not taken for a short
            // one.
            file.records.clear();
            return file;
        }
        file.records.push_back(std::move(*record));
    }
    if (file.records.empty()) file.error = path + ": holds no trace records";
    return file;
}

}  // namespace gamesim::report
