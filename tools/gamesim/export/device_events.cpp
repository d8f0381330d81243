/*
 * Turns the trace of each app start into the rows an analytics export would hold for the device.
 * AddAppStart walks the records in order: game events go straight to Emit, while pauses, ads and
 * the app's end go through Foreground and Background, which add the service's own events and keep
 * the session's id and number. That state, the user id and the user properties carry over from one
 * app start to the next, so the starts must be added in the order played. Lines then gives the
 * rows in time order.
 */
#include "gamesim/export/device_events.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "sim/common/draw_random.h"

namespace gamesim::exporting {

namespace {

using Json = nlohmann::ordered_json;

// Phones as the export names them, with how common each is among the game's players.
struct Phone {
    // The weight is a share of the table's total, not a percentage: the first phone's 9 of 44
    // makes it about one device in five.
    const char* brand;
    const char* model;
    double weight;
};
constexpr Phone kPhones[] = {
    {"Korvo", "K12 Lite", 9}, {"Korvo", "K21", 6},         {"Meridian", "M5", 7},   {"Meridian", "M8 Pro", 3},
    {"Tessera", "T-Note 9", 6}, {"Tessera", "T-Note 11", 4}, {"Aurel", "Aurel 3a", 4}, {"Lumo", "Lumo X2", 5},
};
constexpr std::pair<const char*, double> kOsVersions[] = {{"Android 11", 2}, {"Android 12", 3}, {"Android 13", 4}, {"Android 14", 3}};
// Language and the country it is most often spoken in by the game's players.
struct Place {
    const char* language;
    const char* country;
    double weight;
};
constexpr Place kPlaces[] = {
    {"en-us", "United States", 30}, {"pt-br", "Brazil", 15}, {"es-mx", "Mexico", 10}, {"id-id", "Indonesia", 10},
    {"en-in", "India", 10},         {"de-de", "Germany", 8}, {"fr-fr", "France", 7},  {"en-gb", "United Kingdom", 10},
};

// Walks the table, taking each weight off a draw scaled to the total. For the OS versions the
// total is 12: a draw of 0.5 gives 6, which passes 2 (leaving 4) and 3 (leaving 1) and falls
// within the 4 of Android 13.
template <typename T, size_t N, typename Weight>
const T& Pick(const T (&items)[N], sim::DrawRandom& random, Weight weight) {
    double total = 0.0;
    for (const T& item : items) total += weight(item);
    double u = random.Uniform() * total;
    for (const T& item : items) {
        if (u < weight(item)) return item;
        u -= weight(item);
    }
    // Rounding in the subtractions can leave `u` just short of falling within the last weight; the
    // last item is then meant.
    return items[N - 1];
}

// The UTC day, whatever the machine's time zone. Times before 1970 are rounded down: -1
// microsecond gives second -1 and so 19691231, where plain division would give 0 and the next day.
std::string DateOf(int64_t micros) {
    const std::time_t seconds = static_cast<std::time_t>(micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return fmt::format("{:04}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

Json StringValue(const std::string& v) { return Json{{"string_value", v}}; }
// The warehouse writes 64-bit integers as text.
Json IntValue(int64_t v) { return Json{{"int_value", std::to_string(v)}}; }
Json DoubleValue(double v) { return Json{{"double_value", v}}; }

}  // namespace

int64_t MicrosOf(engine::UtcTime time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

ExportDevice DescribeDevice(uint64_t studySeed, int device, const sim::Scenario& scenario) {
    // A stream of its own, so that describing the device changes no draw the study makes.
    sim::DrawRandom random(sim::MixBits(sim::MixBits(studySeed, static_cast<uint64_t>(device)), sim::HashText("analytics export device")));
    ExportDevice d;
    d.pseudoId = fmt::format("{:016x}{:016x}", random.NextWord(), random.NextWord());
    const Phone& phone = Pick(kPhones, random, [](const Phone& p) { return p.weight; });
    const auto& os = Pick(kOsVersions, random, [](const auto& o) { return o.second; });
    const Place& place = Pick(kPlaces, random, [](const Place& p) { return p.weight; });
    // Looked at only after the phone, OS version and place are drawn, so a scenario that names one
    // column leaves the drawn values of the others as they were.
    const auto& given = scenario.device;
    d.brand = given.brand.value_or(phone.brand);
    d.model = given.model.value_or(phone.model);
    d.osVersion = given.osVersion.value_or(os.first);
    d.language = given.language.value_or(place.language);
    d.country = given.country.value_or(place.country);
    d.appId = kAppId;
    d.appVersion = kAppVersion;
    d.earlierSessions = given.earlierSessions;
    return d;
}

// The device's columns are turned into text once and joined to each row as text. The row `{...}`
// loses its closing brace and `,"device":...}` follows, whose own last brace closes the whole
// object.
void DeviceEvents::Emit(int64_t at, const std::string& name, Params params) {
    if (deviceColumns_.empty()) {
        const Json columns = {{"device",
                               {{"category", device_.category},
                                {"mobile_brand_name", device_.brand},
                                {"mobile_model_name", device_.model},
                                {"operating_system", "Android"},
                                {"operating_system_version", device_.osVersion},
                                {"language", device_.language}}},
                              {"geo", {{"country", device_.country}}},
                              {"app_info", {{"id", device_.appId}, {"version", device_.appVersion}}},
                              {"platform", "ANDROID"}};
        const std::string text = columns.dump();
        deviceColumns_ = "," + text.substr(1);  // its opening brace gives way to the row's columns
    }
    // Both are read at the moment of the call, so a session's id and number must be set before its
    // first event is emitted.
    params.emplace_back("ga_session_id", IntValue(sessionId_));
    params.emplace_back("ga_session_number", IntValue(sessionNumber_));
    Json row = Json::object();
    // The date and the timestamp must stay the first two columns: the export folder's writer finds
    // them by their exact place at the start of the line.
    row["event_date"] = DateOf(at);
    row["event_timestamp"] = std::to_string(at);
    row["event_name"] = name;
    Json list = Json::array();
    for (auto& [key, value] : params) list.push_back(Json{{"key", key}, {"value", std::move(value)}});
    row["event_params"] = std::move(list);
    row["user_pseudo_id"] = device_.pseudoId;
    row["user_id"] = userId_ ? Json(*userId_) : Json(nullptr);
    Json properties = Json::array();
    for (const auto& [key, value] : userProperties_) {
        properties.push_back(
            Json{{"key", key}, {"value", {{"string_value", value.first}, {"set_timestamp_micros", std::to_string(value.second)}}}});
    }
    row["user_properties"] = std::move(properties);
    // Text that is not valid UTF-8 would make a plain dump throw; here the bad bytes become
    // replacement characters and the row is kept.
    std::string text = row.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.pop_back();
    text += deviceColumns_;
    rows_.emplace_back(at, std::move(text));
}

// Does nothing if the app is in front already. A return less than 30 minutes after the app went to
// the background goes on with the same session, even across app starts; at exactly 1,800,000,000
// microseconds a new one begins.
void DeviceEvents::Foreground(int64_t at) {
    if (foregroundSince_) return;
    const bool first = !backgroundSince_;
    if (first || at - *backgroundSince_ >= kSessionTimeoutMicros) {
        // The session's id is its start in whole seconds. The number starts from the earlier
        // sessions, so a device with 3 of them logs its first session as 4.
        sessionId_ = at / 1000000;
        ++sessionNumber_;
        if (!opened_) {
            Emit(at, "first_open", {{"previous_first_open_count", IntValue(0)}});
            opened_ = true;
        }
        Emit(at, "session_start", {});
    }
    foregroundSince_ = at;
}

// Does nothing if the app is in the background already. A stay of 12,345,678 microseconds is
// logged as 12,345 ms; one under a millisecond logs no event, but the session's timeout still
// counts from here.
void DeviceEvents::Background(int64_t at) {
    if (!foregroundSince_) return;
    const int64_t engagedMs = (at - *foregroundSince_) / 1000;
    if (engagedMs > 0) Emit(at, "user_engagement", {{"engagement_time_msec", IntValue(engagedMs)}});
    foregroundSince_.reset();
    backgroundSince_ = at;
}

void DeviceEvents::AddAppStart(const std::vector<sim::TraceRecord>& records, engine::UtcTime start, double realSeconds) {
    // A service whose dependencies cannot be met on the phone logs nothing, its own events included.
    for (const auto& record : records) {
        // Looked for in a pass of its own, before Foreground, so that a start without the service
        // leaves no row and does not touch the session's state.
        if (record.kind == "sdk" && record.fields.value("sdk", "") == "analytics" &&
            record.fields.value("call", "") == "OnDependencyStatus") {
            const auto& args = record.fields["args"];
            if (!args.is_array() || args.empty() || args[0] != "Available") return;
        }
    }
    const int64_t startUs = MicrosOf(start);
    auto at = [startUs](double rt) { return startUs + static_cast<int64_t>(std::llround(rt * 1e6)); };
    Foreground(startUs);
    for (const auto& record : records) {
        if (record.kind == "analytics") {
            Params params;
            // Each parameter is a triple of name, type and value; a type other than `string` and
            // `int` is read as a double.
            for (const auto& p : record.fields["params"]) {
                const std::string type = p.at(1).get<std::string>();
                if (type == "string") {
                    params.emplace_back(p.at(0).get<std::string>(), StringValue(p.at(2).get<std::string>()));
                } else if (type == "int") {
                    params.emplace_back(p.at(0).get<std::string>(), IntValue(p.at(2).get<int64_t>()));
                } else {
                    params.emplace_back(p.at(0).get<std::string>(), DoubleValue(p.at(2).get<double>()));
                }
            }
            Emit(at(record.rt), record.fields["name"].get<std::string>(), std::move(params));
        } else if (record.kind == "sdk") {
            const std::string sdk = record.fields.value("sdk", ""), call = record.fields.value("call", "");
            const auto& args = record.fields["args"];
            if (sdk == "mediation" && call == "AppPaused") {
                Background(at(record.rt));
            } else if (sdk == "mediation" && call == "AppResumed") {
                Foreground(at(record.rt));
            } else if (sdk == "analytics" && call == "SetUserId" && args.size() == 1) {
                // Holds for the rows emitted from here on, later app starts included; rows already
                // made keep what they had.
                userId_ = args[0].get<std::string>();
            } else if (sdk == "analytics" && call == "SetUserProperty" && args.size() == 2) {
                // Setting a property again replaces both its value and its time.
                userProperties_[args[0].get<std::string>()] = {args[1].get<std::string>(), at(record.rt)};
            }
        } else if (record.kind == "player" && record.fields.value("action", "") == "pause" && foregroundSince_) {
            // "20 s": the player leaves the app for that long and comes back.
            const double seconds = std::strtod(record.fields.value("target", "0").c_str(), nullptr);
            // The number is read up to the space, so "20 s" gives 20. Time away logs the
            // engagement up to here; 20 s keeps the session, while 1800 s or more starts another
            // at the moment of return. A pause while the app is in the background already is
            // passed over.
            Background(at(record.rt));
            Foreground(at(record.rt + seconds));
        }
    }
    // The session ends as the player leaves: the app goes to the background.
    Background(at(realSeconds));
}

// Sorts pointers, so the row texts are not moved. The sort must be stable: `first_open` and
// `session_start` carry the same microsecond and have to stay in the order logged.
std::string DeviceEvents::Lines() const {
    std::vector<const std::pair<int64_t, std::string>*> order;
    order.reserve(rows_.size());
    for (const auto& row : rows_) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string lines;
    for (const auto* row : order) {
        lines += row->second;
        lines += '\n';
    }
    return lines;
}

}  // namespace gamesim::exporting
