/*
 * Stamps what is reported with the running engine's clock, keeps it in memory and writes the list
 * out as one JSON line per record. The reporting methods shape a kind and its fields and hand them
 * to Add, which shows the record to the observer and then appends it. Add holds the mutex just for
 * the append; the methods that read the list hold it for the whole read.
 */
#include "sim/trace/trace.h"

#include <ostream>

#include "platform/engine/engine.h"

namespace sim {

namespace {

using Json = nlohmann::ordered_json;

Json Object(size_t members) {
    Json object(Json::value_t::object);
    object.get_ref<Json::object_t&>().reserve(members);
    return object;
}

}  // namespace

std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Members keep the order of the list. emplace leaves an existing key alone, so the first of two
// equal keys wins.
Json TraceFields(std::initializer_list<TraceField> fields) {
    Json object = Object(fields.size());
    auto& members = object.get_ref<Json::object_t&>();
    for (const TraceField& field : fields) members.emplace(field.key, std::move(field.value));
    return object;
}

// A field named like a stamp, say "t", overwrites the stamp's value in its place.
Json TraceRecord::ToJson() const {
    Json json;
    json["frame"] = frame;
    json["t"] = t;
    json["rt"] = rt;
    json["kind"] = kind;
    for (const auto& [key, value] : fields.items()) json[key] = value;
    return json;
}

void Trace::Add(std::string kind, Json fields) {
    TraceRecord record;
    if (engine::Engine::HasCurrent()) {
        const auto& clock = engine::Engine::Current().GetClock();
        record.frame = clock.FrameCount();
        record.t = clock.GameTime();
        record.rt = clock.RealTime();
    }
    record.kind = std::move(kind);
    record.fields = std::move(fields);
    // The observer sees the record first, then it moves into the list: one copy fewer.
    // (The observer never adds to this trace, so the order of records stays the same.)
    if (onRecord) onRecord(record);
    // The mutex is not recursive. The observer has already run without it, so it may read the
    // trace, where this record is not listed yet.
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

void Trace::Log(const std::string& level, const std::string& text) {
    Add("log", {{"level", level}, {"text", text}});
}

void Trace::Sdk(const std::string& sdk, const std::string& call, Json args) {
    Add("sdk", {{"sdk", sdk}, {"call", call}, {"args", std::move(args)}});
}

// The thread is compared at the moment of the call, so call this on the thread that delivers the
// notice.
void Trace::SdkNotice(const std::string& sdk, const std::string& call, Json args, const std::string& fault) {
    const char* thread = std::this_thread::get_id() == mainThread_ ? "main" : "sdk";
    if (fault.empty()) return Add("sdk", {{"sdk", sdk}, {"call", call}, {"args", std::move(args)}, {"thread", thread}});
    Add("sdk", {{"sdk", sdk}, {"call", call}, {"args", std::move(args)}, {"thread", thread}, {"fault", fault}});
}

void Trace::Fault(const std::string& sdk, const std::string& fault, const std::string& notice, Json args) {
    Add("fault", {{"sdk", sdk}, {"fault", fault}, {"notice", notice}, {"args", std::move(args)}});
}

void Trace::Store(const std::string& op) { Add("store", {{"op", op}}); }

void Trace::Player(const std::string& action, const std::string& target) {
    Add("player", {{"action", action}, {"target", target}});
}

std::vector<TraceRecord> Trace::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

double Trace::LastRealTime() const {
    std::lock_guard lock(mutex_);
    return records_.empty() ? 0.0 : records_.back().rt;
}

size_t Trace::Size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void Trace::WriteJsonLines(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    std::string line;
    for (const auto& record : records_) {
        // The shortcut below must match ToJson(): a field with a stamp's name would stand in the
        // line twice instead of replacing the stamp, and a non-object has no members to splice in.
        const bool plainFields = record.fields.is_object() && !record.fields.contains("frame") &&
                                 !record.fields.contains("t") && !record.fields.contains("rt") &&
                                 !record.fields.contains("kind");
        if (!plainFields) {
            out << JsonText(record.ToJson()) << '\n';
            continue;
        }
        // {"frame":..,"t":..,"rt":..,"kind":.., then the fields' own members: the line
        // ToJson() would give, without copying the fields into a second object.
        line = "{\"frame\":";
        line += std::to_string(record.frame);
        line += ",\"t\":";
        // Through Json a double gets the digits ToJson() would give: 0.5 stays 0.5, where
        // std::to_string writes 0.500000.
        line += JsonText(record.t);
        line += ",\"rt\":";
        line += JsonText(record.rt);
        line += ",\"kind\":";
        line += JsonText(record.kind);
        if (record.fields.empty()) {
            line += '}';
        } else {
            const std::string members = JsonText(record.fields);
            line += ',';
            // Skips the opening brace and keeps the closing one, which ends the line's object:
            // {"op":"x"} adds "op":"x"}.
            line.append(members, 1);
        }
        out << line << '\n';
    }
}

}  // namespace sim
