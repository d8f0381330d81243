/*
 * Checks how a simulated device's trace becomes analytics export rows, one JSON object to a line.
 * The tests build trace records by hand, pass them to AddAppStart with a UTC start and a length in
 * seconds, then read Lines() back through Rows. App starts go in time order into one DeviceEvents,
 * which carries the session number and the first open from one start to the next. The last test
 * covers DescribeDevice, which gives the same device for the same numbers.
 */
#include "gamesim/export/device_events.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gamesim::exporting {
namespace {

using Json = nlohmann::ordered_json;
using std::chrono::hours;
using std::chrono::minutes;

const engine::UtcTime kStart = engine::UtcTime(std::chrono::seconds(1798761600));  // 2027-01-01 00:00 UTC

sim::TraceRecord Record(double rt, std::string kind, Json fields) {
    sim::TraceRecord r;
    r.rt = rt;
    r.kind = std::move(kind);
    r.fields = std::move(fields);
    return r;
}
// The arguments default to an empty array, so an sdk record always carries args. A braced list of
// plain strings, such as {"skin", "knight"}, becomes a JSON array too, not an object.
sim::TraceRecord Sdk(double rt, const std::string& sdk, const std::string& call, Json args = Json::array()) {
    return Record(rt, "sdk", {{"sdk", sdk}, {"call", call}, {"args", std::move(args)}});
}
sim::TraceRecord Event(double rt, const std::string& name, Json params = Json::array()) {
    return Record(rt, "analytics", {{"name", name}, {"params", std::move(params)}});
}

struct Row {
    std::string name;
    int64_t at = 0;
    Json json;
    // Gives the typed wrapper, such as {"int_value": "3"}, not the bare value, so tests can check
    // the type as well. A missing key gives null, on which Int throws and fails the test.
    Json Param(const std::string& key) const {
        for (const auto& p : json["event_params"]) {
            if (p["key"] == key) return p["value"];
        }
        return nullptr;
    }
    int64_t Int(const std::string& key) const { return std::stoll(Param(key)["int_value"].get<std::string>()); }
};

// Keeps the rows in export order, which the tests rely on when they index them. The timestamp is
// microseconds written as a string, so it is parsed before comparing.
std::vector<Row> Rows(const DeviceEvents& events) {
    std::vector<Row> rows;
    std::istringstream in(events.Lines());
    for (std::string line; std::getline(in, line);) {
        Json j = Json::parse(line);
        rows.push_back({j["event_name"], std::stoll(j["event_timestamp"].get<std::string>()), j});
    }
    return rows;
}

std::vector<std::string> Names(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& r : rows) names.push_back(r.name);
    return names;
}

long Count(const std::vector<Row>& rows, const std::string& name) {
    return std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; });
}

DeviceEvents Device() { return DeviceEvents(DescribeDevice(1, 0, sim::Scenario{})); }

TEST(DeviceEvents, TheServiceOpensOnceAndStartsASessionAtEachAppStartWithTheGamesEventsInBetween) {
    DeviceEvents events = Device();
    events.AddAppStart({Event(2.5, "ad_paid", Json::array({Json::array({"value", "double", 0.01})}))}, kStart, 60.0);
    // Five hours is far beyond the half hour that keeps a session alive, so this start opens
    // session 2; first_open is not repeated.
    events.AddAppStart({}, kStart + hours(5), 30.0);
    const std::vector<Row> rows = Rows(events);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"first_open", "session_start", "ad_paid", "user_engagement", "session_start",
                                                     "user_engagement"}));
    const int64_t start = MicrosOf(kStart), second = MicrosOf(kStart + hours(5));
    EXPECT_EQ(rows[2].at, start + 2500000);
    EXPECT_EQ(rows[3].at, start + 60000000);
    EXPECT_EQ(rows[3].Int("engagement_time_msec"), 60000);
    // first_open comes before session_start yet already belongs to session 1. The id is the
    // session's start in whole seconds, so the microseconds are divided by 1000000.
    for (size_t i : {0, 1, 2, 3}) {
        EXPECT_EQ(rows[i].Int("ga_session_id"), start / 1000000) << rows[i].name;
        EXPECT_EQ(rows[i].Int("ga_session_number"), 1) << rows[i].name;
    }
    EXPECT_EQ(rows[4].at, second);
    EXPECT_EQ(rows[4].Int("ga_session_id"), second / 1000000);
    EXPECT_EQ(rows[5].Int("ga_session_number"), 2);
    EXPECT_EQ(rows[0].json["event_date"], "20270101");
}

TEST(DeviceEvents, AnAppStartWithinHalfAnHourOfTheLastGoesOnWithItsSession) {
    struct Case {
        std::chrono::seconds gap;  // from the end of the first app start to the second
        int sessions;
    };
    // The limit is exact: 29 min 59 s continues session 1, while 30 min starts session 2.
    for (const Case c : {Case{minutes(10), 1}, Case{minutes(29) + std::chrono::seconds(59), 1}, Case{minutes(30), 2}, Case{hours(3), 2}}) {
        DeviceEvents events = Device();
        events.AddAppStart({}, kStart, 100.0);
        // The gap counts from the end of the first start, 100 s in, not from its beginning: with a
        // 10 minute gap the second one begins at 700 s.
        events.AddAppStart({}, kStart + std::chrono::seconds(100) + c.gap, 50.0);
        const std::vector<Row> rows = Rows(events);
        EXPECT_EQ(Count(rows, "session_start"), c.sessions) << c.gap.count();
        EXPECT_EQ(rows.back().Int("ga_session_number"), c.sessions) << c.gap.count();
    }
}

TEST(DeviceEvents, EngagementStopsWhileAFullScreenAdOrTheBackgroundHasTheApp) {
    DeviceEvents events = Device();
    // Engaged time runs 0 to 10, 40 to 50, 70 to 80 and 3680 to 3690. The ad takes 10 to 40, the
    // first pause ends at 50 + 20 = 70, the second at 80 + 3600 = 3680, and the last ad covers the
    // final 10 s.
    events.AddAppStart({Sdk(10.0, "mediation", "AppPaused"), Sdk(40.0, "mediation", "AppResumed"),
                        Record(50.0, "player", {{"action", "pause"}, {"target", "20 s"}}),
                        // An hour away: the service starts a session when the player comes back.
                        Record(80.0, "player", {{"action", "pause"}, {"target", "3600 s"}}), Sdk(3690.0, "mediation", "AppPaused")},
                       kStart, 3700.0);
    const std::vector<Row> rows = Rows(events);
    std::vector<std::pair<int64_t, int64_t>> engaged;  // (session number, milliseconds)
    for (const Row& r : rows) {
        if (r.name == "user_engagement") engaged.emplace_back(r.Int("ga_session_number"), r.Int("engagement_time_msec"));
    }
    EXPECT_EQ(engaged, (std::vector<std::pair<int64_t, int64_t>>{{1, 10000}, {1, 10000}, {1, 10000}, {2, 10000}}));
    // The 30 s ad and the 20 s pause stay under half an hour and split only the engagement; the
    // hour away also splits the session.
    EXPECT_EQ(Count(rows, "session_start"), 2);
    // The session ended behind the ad: nothing more is engaged after it.
    EXPECT_EQ(rows.back().at, MicrosOf(kStart) + 3690000000LL);
}

TEST(DeviceEvents, TheGamesParametersKeepTheirTypesAndRowsCarryTheUserOnceItIsSet) {
    DeviceEvents events = Device();
    // Time 2.0 lies between the two events, so lv_001_begin goes out without a user id and ad_impr
    // with one: setting it does not change earlier rows.
    events.AddAppStart({Event(1.0, "lv_001_begin"), Sdk(2.0, "analytics", "SetUserId", {"player-7"}),
                        Sdk(2.0, "analytics", "SetUserProperty", {"skin", "knight"}),
                        Event(3.0, "ad_impr",
                              Json::array({Json::array({"position", "string", "bottom_adaptive"}), Json::array({"count", "int", 3}),
                                           Json::array({"value", "double", 0.000836})}))},
                       kStart, 10.0);
    const std::vector<Row> rows = Rows(events);
    ASSERT_EQ(Names(rows), (std::vector<std::string>{"first_open", "session_start", "lv_001_begin", "ad_impr", "user_engagement"}));
    EXPECT_TRUE(rows[2].json["user_id"].is_null());
    const Row& impression = rows[3];
    EXPECT_EQ(impression.json["user_id"], "player-7");
    EXPECT_EQ(impression.Param("position"), Json({{"string_value", "bottom_adaptive"}}));
    EXPECT_EQ(impression.Param("count"), Json({{"int_value", "3"}}));
    EXPECT_EQ(impression.Param("value"), Json({{"double_value", 0.000836}}));
    EXPECT_EQ(impression.json["user_properties"][0]["key"], "skin");
    EXPECT_EQ(impression.json["user_properties"][0]["value"]["string_value"], "knight");
    // Column order is part of the check. It can be compared because Json is ordered_json, which
    // keeps insertion order, where plain nlohmann::json would sort the keys.
    const std::vector<std::string> columns{"event_date", "event_timestamp", "event_name", "event_params", "user_pseudo_id", "user_id",
                                           "user_properties", "device", "geo", "app_info", "platform"};
    std::vector<std::string> got;
    for (const auto& [key, value] : impression.json.items()) got.push_back(key);
    EXPECT_EQ(got, columns);
}

TEST(DeviceEvents, AServiceWhoseDependenciesFailLogsNothing) {
    DeviceEvents events = Device();
    events.AddAppStart({Sdk(0.3, "analytics", "OnDependencyStatus", {"UnavailableMissing"}), Event(1.0, "ad_paid")}, kStart, 30.0);
    EXPECT_EQ(events.Count(), 0u);
    // The next app start, with the service there, is the device's first open.
    events.AddAppStart({Sdk(0.3, "analytics", "OnDependencyStatus", {"Available"})}, kStart + hours(2), 30.0);
    // first_open is here because the failed start did not use it up.
    EXPECT_EQ(Names(Rows(events)), (std::vector<std::string>{"first_open", "session_start", "user_engagement"}));
}

TEST(DeviceEvents, AReturningPlayerOpenedTheAppBeforeTheExportAndNumbersItsSessionsOnFromThen) {
    sim::Scenario returning;
    // Four sessions before the export make the first exported one number 5, and no first_open is
    // written.
    returning.device.earlierSessions = 4;
    DeviceEvents events(DescribeDevice(1, 0, returning));
    events.AddAppStart({}, kStart, 30.0);
    const std::vector<Row> rows = Rows(events);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"session_start", "user_engagement"}));
    EXPECT_EQ(rows[0].Int("ga_session_number"), 5);
}

TEST(DescribeDevice, TheSameDeviceIsDescribedAlikeAndTheScenarioNamesWhatItGives) {
    sim::Scenario scenario;
    const ExportDevice a = DescribeDevice(4, 12, scenario), again = DescribeDevice(4, 12, scenario);
    EXPECT_EQ(a.pseudoId, again.pseudoId);
    EXPECT_EQ(a.model, again.model);
    EXPECT_EQ(a.pseudoId.size(), 32u);
    EXPECT_NE(a.pseudoId, DescribeDevice(4, 13, scenario).pseudoId);
    EXPECT_NE(a.pseudoId, DescribeDevice(5, 12, scenario).pseudoId);
    scenario.device.country = "Chile";
    scenario.device.language = "es-cl";
    scenario.device.model = "Phone 1";
    const ExportDevice given = DescribeDevice(4, 12, scenario);
    EXPECT_EQ(given.country, "Chile");
    EXPECT_EQ(given.language, "es-cl");
    EXPECT_EQ(given.model, "Phone 1");
    // Named values replace only their own fields: the id and the OS version still come out as
    // without them.
    EXPECT_EQ(given.pseudoId, a.pseudoId);
    EXPECT_EQ(given.osVersion, a.osVersion);
}

}  // namespace
}  // namespace gamesim::exporting
