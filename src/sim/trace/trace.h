#pragma once
// One stream of everything the game produced outside itself: log lines, analytics events,
// SDK calls and notices (with the thread each notice arrived on), faults the simulated SDKs
// injected, store saves, the scenario's player actions, and what the game decided about its
// ads (hub events, requests and their answers, the interstitial gate, the app-open lock).
// Each record carries the frame, game time and real time at which it happened. Appends are
// thread-safe (SDK threads report too); the program writes the stream as JSON Lines.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

struct TraceRecord {
    int64_t frame = 0;
    double t = 0.0;   // game seconds
    double rt = 0.0;  // real seconds since start
    std::string kind;  // "log", "analytics", "sdk", "fault", "store", "player", "hub", "ad"
    nlohmann::ordered_json fields;  // the kind's own members, in order

    // {"frame":..,"t":..,"rt":..,"kind":..,<fields>}
    nlohmann::ordered_json ToJson() const;
};

// A value as JSON text. A stored record or a cached value the game passed on may hold bytes
// that are not UTF-8: they are written as U+FFFD rather than stopping the trace.
std::string JsonText(const nlohmann::ordered_json& value);

// One member of a record's fields as a call site writes it: {"level", level}. Its value is
// moved into the record; an initializer list holds its elements as const, hence `mutable`.
struct TraceField {
    const char* key;
    mutable nlohmann::ordered_json value;
};

// The fields of a record, made in one go: written as a JSON initializer list, each member
// would first be built as a two-element array and then copied into the object.
nlohmann::ordered_json TraceFields(std::initializer_list<TraceField> fields);

class Trace {
public:
    // Made on the main thread: notices from any other thread are marked as the SDK's.
    Trace() = default;

    // Stamps the record with the running engine's clock (zeros without one).
    void Add(std::string kind, nlohmann::ordered_json fields);
    void Add(std::string kind, std::initializer_list<TraceField> fields) { Add(std::move(kind), TraceFields(fields)); }

    void Log(const std::string& level, const std::string& text);
    void Sdk(const std::string& sdk, const std::string& call, nlohmann::ordered_json args = nlohmann::ordered_json::array());
    // A notice from an SDK, with "thread": "main" or "sdk" for the thread it arrives on now,
    // and "fault" when a fault made it.
    void SdkNotice(const std::string& sdk, const std::string& call, nlohmann::ordered_json args,
                   const std::string& fault = {});
    // A fault an SDK injected: its name and the notice it concerns.
    void Fault(const std::string& sdk, const std::string& fault, const std::string& notice,
               nlohmann::ordered_json args = nlohmann::ordered_json::array());
    void Store(const std::string& op);
    void Player(const std::string& action, const std::string& target);

    std::vector<TraceRecord> Records() const;
    // Reads every record in order, under the trace's lock and without a copy of the list:
    // `read` must not add to this trace.
    template <class Read>
    void ForEachRecord(Read&& read) const {
        std::lock_guard lock(mutex_);
        for (const TraceRecord& record : records_) read(record);
    }
    size_t Size() const;
    // The real time of the last record (0 without any).
    double LastRealTime() const;
    void WriteJsonLines(std::ostream& out) const;

    // Called for every record as it is added, on the thread that added it. Set it before the
    // session's SDKs run and clear it after they stop: it is read without a lock.
    std::function<void(const TraceRecord&)> onRecord;

private:
    mutable std::mutex mutex_;
    std::vector<TraceRecord> records_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace sim
