/*
 * Collects records from several threads in one in-memory list and writes them out as JSON. Log,
 * Fault and the other named recorders shape a kind's fields and pass them to Add, which stamps the
 * record, stores it under mutex_ and then hands it to the observer. Readers take the same mutex,
 * so they see whole records in stored order.
 */
#include "sim/trace/trace.h"

#include <ostream>

#include "platform/engine/engine.h"

namespace sim {

nlohmann::ordered_json TraceRecord::ToJson() const {
    nlohmann::ordered_json json;
    json["frame"] = frame;
    json["t"] = t;
    json["rt"] = rt;
    json["kind"] = kind;
    // Fields go in after the stamps, so a field named "t" would replace the stamp's value while
    // keeping its place.
    for (const auto& [key, value] : fields.items()) json[key] = value;
    return json;
}

void Trace::Add(std::string kind, nlohmann::ordered_json fields) {
    TraceRecord record;
    if (engine::Engine::HasCurrent()) {
        const auto& clock = engine::Engine::Current().GetClock();
        record.frame = clock.FrameCount();
        record.t = clock.GameTime();
        record.rt = clock.RealTime();
    }
    record.kind = std::move(kind);
    record.fields = std::move(fields);
    std::function<void(const TraceRecord&)> observer;
    {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        observer = onRecord;
    }
    // Runs with the mutex released, so an observer can call Size() or Records() without
    // deadlocking. It gets the local record because a reference into records_ could dangle once
    // another thread appends.
    if (observer) observer(record);
}

void Trace::Log(const std::string& level, const std::string& text) {
    Add("log", {{"level", level}, {"text", text}});
}

void Trace::Sdk(const std::string& sdk, const std::string& call, nlohmann::ordered_json args) {
    Add("sdk", {{"sdk", sdk}, {"call", call}, {"args", std::move(args)}});
}

void Trace::SdkNotice(const std::string& sdk, const std::string& call, nlohmann::ordered_json args,
                      const std::string& fault) {
    nlohmann::ordered_json fields{{"sdk", sdk}, {"call", call}, {"args", std::move(args)}};
    fields["thread"] = std::this_thread::get_id() == mainThread_ ? "main" : "sdk";
    if (!fault.empty()) fields["fault"] = fault;
    Add("sdk", std::move(fields));
}

void Trace::Fault(const std::string& sdk, const std::string& fault, const std::string& notice,
                  nlohmann::ordered_json args) {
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

size_t Trace::Size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
}

void Trace::WriteJsonLines(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    // Without an indent, dump() escapes line breaks inside strings, so each record stays on one
    // line.
    for (const auto& record : records_) out << record.ToJson().dump() << '\n';
}

}  // namespace sim
