#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "gamesim/report/perfetto_trace.h"
#include "report_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Counts the records of one kind and call whose first argument is `format`, giving the tests a
// figure that does not depend on the converter.
size_t Count(const std::vector<sim::TraceRecord>& records, const std::string& kind, const std::string& call,
             const std::string& format) {
    size_t n = 0;
    for (const auto& r : records) {
        if (r.kind != kind || r.fields.value("call", "") != call) continue;
        // A notice repeated or gone stale by a fault is no new ad.
        const std::string fault = r.fields.value("fault", "");
        if (fault == "duplicate_notice" || fault == "stale_notice") continue;
        if (r.fields["args"].is_array() && !r.fields["args"].empty() && r.fields["args"][0] == format) ++n;
    }
    return n;
}

}  // namespace

// The file read back: named tracks, well-formed events, one complete event per ad on screen
// and per cover, one instant per analytics event, and the records the events came from.
TEST(PerfettoTrace, ReadBackItHoldsTheSessionsSpansAndNoticesWithTheirRecords) {
    for (const std::string name : {"long_session", "faulty_sdks"}) {
        SCOPED_TRACE(name);
        engine::MemoryKeyValueStore store;
        const sim::Scenario scenario = report_test::Shipped(name);  // the report holds on to it
        const auto result = gamesim::PlaySession(store, scenario);
        const auto records = result->trace.Records();
        // Dumping and parsing again checks the text a viewer would load, not just the object in
        // memory.
        const Json file = Json::parse(gamesim::report::PerfettoTrace(records, name).dump());
        ASSERT_TRUE(file["traceEvents"].is_array());

        std::map<int, std::string> tracks;
        std::map<std::string, size_t> spans, instants;
        double lastRt = records.back().rt;
        for (const Json& e : file["traceEvents"]) {
            ASSERT_TRUE(e.contains("ph") && e.contains("pid")) << e.dump();
            const std::string ph = e["ph"];
            if (ph == "M") {
                // Metadata events carry no timestamp to check; the thread_name ones give the track
                // id its name.
                if (e["name"] == "thread_name") tracks[e["tid"].get<int>()] = e["args"]["name"];
                continue;
            }
            ASSERT_TRUE(e["ts"].is_number()) << e.dump();
            EXPECT_GE(e["ts"].get<double>(), 0.0);
            // Record times are in seconds and event times in microseconds: a last record at 12.5
            // gives a limit of 12500000, plus 1 for rounding.
            EXPECT_LE(e["ts"].get<double>(), lastRt * 1e6 + 1);
            // Counter events take part in the time checks above but not in the track, span or
            // instant checks below.
            if (ph == "C") continue;
            ASSERT_TRUE(tracks.count(e["tid"].get<int>())) << "an event on a track without a name: " << e.dump();
            const std::string track = e["cat"];
            if (ph == "X") {
                EXPECT_GE(e["dur"].get<double>(), 0.0);
                ++spans[track + " " + e["name"].get<std::string>()];
            } else {
                ASSERT_EQ(ph, "i");
                // Each instant is tallied twice, under its category alone and with its name, so
                // the total for "analytics" can be read without knowing the event names.
                ++instants[track];
                ++instants[track + " " + e["name"].get<std::string>()];
            }
            // A failed check is allowed to have no source records; other spans and instants must
            // carry at least one.
            if (track == "checks" && e["name"] == "check failed") continue;
            ASSERT_FALSE(e["args"]["records"].empty()) << e.dump();
            EXPECT_TRUE(e["args"]["records"][0].contains("kind"));
        }
        // The number is the same for both scenarios, so adding or removing a named track means
        // changing it here.
        EXPECT_EQ(tracks.size(), 18u);
        for (const std::string format : {"interstitial", "rewarded", "app_open"}) {
            // A displayed ad ends up as either an "on screen" or a "failed" span, so their sum is
            // compared. A key that was not met reads as 0.
            EXPECT_EQ(spans["ad:" + format + " on screen"] + spans["ad:" + format + " failed"],
                      Count(records, "sdk", "OnAdDisplayed", format))
                << format;
            EXPECT_EQ(spans["load:" + format + " loading"], Count(records, "sdk", "LoadAd", format)) << format;
        }
        size_t covers = 0, analytics = 0;
        for (const auto& r : records) {
            covers += r.kind == "cover" && r.fields.value("event", "") == "opened";
            analytics += r.kind == "analytics";
        }
        EXPECT_EQ(spans["cover up"], covers);
        EXPECT_EQ(instants["analytics"], analytics);
    }
}

namespace {

// A played session's records with two breaches put in: an error line in the middle (a breach
// on its record) and a tap on a name the game has no button for (a breach made at the end).
std::vector<sim::TraceRecord> WithBreaches(std::vector<sim::TraceRecord> records) {
    sim::TraceRecord error = records[records.size() / 2];
    error.kind = "log";
    error.fields = {{"level", "error"}, {"text", "something broke"}};
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2) + 1, error);
    EXPECT_EQ(records.back().kind, "session");
    records.back().fields["unknown_taps"] = Json::array({"nowhere"});
    return records;
}

bool SameMicros(double ts, double seconds) { return std::abs(ts - seconds * 1e6) < 1e-3; }

}  // namespace

// Every event sits where its records say, in microseconds of real time: a tick at its record,
// a span from one of its records to another (or to the end of the session, or a pause's
// length on), a breach at the record that broke the check (or at the end), and the game clock
// at the real and game time of a record.
TEST(PerfettoTrace, EveryEventIsAtTheRealTimeOfItsRecordsInMicroseconds) {
    std::map<std::string, int> kinds;
    for (const std::string name : {"long_session", "faulty_sdks"}) {
        SCOPED_TRACE(name);
        engine::MemoryKeyValueStore store;
        const sim::Scenario scenario = report_test::Shipped(name);
        const auto result = gamesim::PlaySession(store, scenario);
        const auto records = WithBreaches(result->trace.Records());
        const double end = records.back().rt;
        bool gameTimeLags = false;  // paused or at time scale 0 somewhere: game and real time part
        for (const auto& r : records) gameTimeLags = gameTimeLags || r.rt - r.t > 1.0;
        ASSERT_TRUE(gameTimeLags) << "the session must tell real time from game time";

        const Json file = Json::parse(gamesim::report::PerfettoTrace(records, name).dump());
        for (const Json& e : file["traceEvents"]) {
            const std::string ph = e["ph"];
            if (ph == "M") continue;
            const double ts = e["ts"];
            if (ph == "C") {
                ++kinds["counter"];
                const double game = e["args"]["game s"];
                EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                        [&](const auto& r) { return SameMicros(ts, r.rt) && r.t == game; }))
                    << "a clock point at no record's times: " << e.dump();
                continue;
            }
            std::vector<double> times;
            for (const Json& r : e["args"]["records"]) times.push_back(r["rt"].get<double>());
            auto atARecord = [&times](double at) {
                return std::any_of(times.begin(), times.end(), [at](double rt) { return SameMicros(at, rt); });
            };
            if (e["name"] == "check failed") {
                ++kinds[times.empty() ? "breach at the end" : "breach on a record"];
                EXPECT_TRUE(times.empty() ? SameMicros(ts, end) : SameMicros(ts, times[0])) << e.dump();
            } else if (ph == "i") {
                ++kinds["tick"];
                ASSERT_EQ(times.size(), 1u) << e.dump();
                EXPECT_TRUE(SameMicros(ts, times[0])) << e.dump();
            } else {
                ASSERT_EQ(ph, "X");
                ++kinds["span"];
                const std::string what = e["args"]["what"];
                const double until = ts + e["dur"].get<double>();
                const bool startDelay = e["cat"] == "gate" && what.rfind("closed: start delay", 0) == 0;
                EXPECT_TRUE(atARecord(ts) || (startDelay && ts == 0.0)) << e.dump();
                if (e["cat"] == "app" && e["name"] == "paused") {
                    const double seconds = std::stod(e["args"]["records"][0]["target"].get<std::string>());
                    EXPECT_TRUE(SameMicros(until, times[0] + seconds)) << e.dump();
                } else if (what.ends_with("(until the end)")) {
                    EXPECT_TRUE(SameMicros(until, end)) << e.dump();
                } else {
                    EXPECT_TRUE(atARecord(until)) << e.dump();
                }
            }
        }
    }
    for (const char* kind : {"counter", "tick", "span", "breach on a record", "breach at the end"}) {
        EXPECT_GT(kinds[kind], 0) << kind;
    }
}
