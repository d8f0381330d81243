#include "sim/scenario/scenario_file.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sim {

namespace {

// Follows the parse and keeps the member it is in, for the error's FIELD.
class PathTracker {
public:
    using Json = nlohmann::json;

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t) {
        Value();
        frames_.push_back({false, 0, {}, false});
        return true;
    }
    bool key(Json::string_t& name) {
        frames_.back().key = name;
        frames_.back().started = true;
        return true;
    }
    bool end_object() {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Value();
        frames_.push_back({true, 0, {}, false});
        return true;
    }
    bool end_array() {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        position_ = position;
        id_ = e.id;
        what_ = e.what();
        return false;
    }

    std::string Field() const {
        std::string path;
        for (const Frame& frame : frames_) {
            if (!frame.started) break;
            path += frame.array ? fmt::format("[{}]", frame.index) : (path.empty() ? "" : ".") + frame.key;
        }
        return path;
    }
    std::size_t position_ = 0;
    int id_ = 0;
    std::string what_;

private:
    struct Frame {
        bool array;
        std::size_t index;  // of the element being read, in an array
        std::string key;    // of the member being read, in an object
        bool started;       // an element or a member has begun
    };

    // A value begins: in an array, it is the next element.
    bool Value() {
        if (!frames_.empty() && frames_.back().array) {
            Frame& frame = frames_.back();
            if (frame.started) ++frame.index;
            frame.started = true;
        }
        return true;
    }

    std::vector<Frame> frames_;
};

// The parser's reason without the excerpt of the text it appends ("; last read: '...'").
std::string Reason(const PathTracker& tracker) {
    if (tracker.id_ == 406) return "a number too large";
    const std::string& what = tracker.what_;
    const size_t start = what.find("syntax error");
    if (start == std::string::npos) return "not JSON";
    std::string reason = what.substr(start);
    if (const size_t excerpt = reason.find("; last read:"); excerpt != std::string::npos) reason.resize(excerpt);
    return reason;
}

}  // namespace

ScenarioFileText ReadScenarioFile(const std::string& path) {
    InputFile file = ReadInputFile(path, "scenario file");
    return {std::move(file.text), std::move(file.error)};
}

std::string JsonSyntaxError(const std::string& text) {
    PathTracker tracker;
    if (nlohmann::json::sax_parse(text, &tracker)) return {};
    // The parser counts the bytes it has read; the fault is at the last of them.
    const size_t at = std::min(tracker.position_ == 0 ? 0 : tracker.position_ - 1, text.size());
    const size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1);
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    const size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    const std::string field = tracker.Field();
    return fmt::format("line {}, column {}{}: {}", line, column, field.empty() ? "" : " (in " + field + ")", Reason(tracker));
}

}  // namespace sim
