#pragma once
// What the analytics service puts in its daily warehouse export for one device: every event
// the game's analytics SDK received in each app start, at its wall-clock time, and the events
// the service logs by itself as it does on a phone: `first_open` at the device's first app
// start, `session_start` when a session begins (an app start, or a return to the foreground,
// more than 30 minutes after the app last went to the background) and `user_engagement` each
// time the app goes to the background, with the milliseconds it spent in the foreground since
// it last came there (behind a full-screen ad that pauses the app the clock does not run).
// Every event carries the session's `ga_session_id` and `ga_session_number`. One JSON row an
// event, in the export's column order.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/clock.h"
#include "sim/scenario/scenario.h"
#include "sim/trace/trace.h"

namespace gamesim::exporting {

// The columns that are the same on every row of one device.
struct ExportDevice {
    std::string pseudoId;  // the app instance's id in the export (`user_pseudo_id`)
    std::string category = "mobile";
    std::string brand;
    std::string model;
    std::string osVersion;
    std::string language;
    std::string country;
    std::string appId;
    std::string appVersion;
    // App starts before the study's (a returning player): its first open and those sessions
    // happened before the export, which numbers its sessions on from them.
    int earlierSessions = 0;
};

// The app as the export names it.
inline constexpr const char* kAppId = "com.survivalcraft.island";
inline constexpr const char* kAppVersion = "1.0.0";

// A session ends after this long in the background; coming back later starts another.
inline constexpr int64_t kSessionTimeoutMicros = 30LL * 60 * 1000000;

// The device's columns: its model, OS version, language and country are drawn from the study's
// seed and the device's index on a stream of their own (no draw of the study changes), unless the
// scenario's device names them.
ExportDevice DescribeDevice(uint64_t studySeed, int device, const sim::Scenario& scenario);

// Microseconds since 1970-01-01 UTC.
int64_t MicrosOf(engine::UtcTime time);

class DeviceEvents {
public:
    explicit DeviceEvents(ExportDevice device)
        : device_(std::move(device)), opened_(device_.earlierSessions > 0), sessionNumber_(device_.earlierSessions) {}

    // One app start, as its trace has it: it began at `start` on the device's UTC clock and
    // lasted `realSeconds`. App starts come in the order they were played.
    void AddAppStart(const std::vector<sim::TraceRecord>& records, engine::UtcTime start, double realSeconds);

    // The rows so far in time order (the order logged among rows of the same microsecond), one
    // JSON object a line, each line ended by "\n".
    std::string Lines() const;
    size_t Count() const { return rows_.size(); }

private:
    using Params = std::vector<std::pair<std::string, nlohmann::ordered_json>>;  // key -> {"..._value": v}
    void Emit(int64_t at, const std::string& name, Params params);
    void Foreground(int64_t at);
    void Background(int64_t at);

    ExportDevice device_;
    std::string deviceColumns_;  // `,"device":{...},"geo":{...},"app_info":{...},"platform":"ANDROID"}`
    std::vector<std::pair<int64_t, std::string>> rows_;
    bool opened_ = false;  // first_open logged (or before the export)
    int64_t sessionId_ = 0;
    int sessionNumber_ = 0;
    std::optional<int64_t> backgroundSince_;  // none before the first app start
    std::optional<int64_t> foregroundSince_;  // none while in the background
    std::optional<std::string> userId_;
    std::map<std::string, std::pair<std::string, int64_t>> userProperties_;  // key -> value, set at
};

}  // namespace gamesim::exporting
