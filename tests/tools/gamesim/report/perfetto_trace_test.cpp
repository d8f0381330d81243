/*
 * Converts played sessions to trace-viewer JSON and checks the result against the records it was
 * made from. One pass over the events checks their shape and tallies spans and instants by
 * category and name; the tallies are then compared with counts taken directly from the trace.
 * Track names are collected in the same pass, so a naming event has to come before the first span
 * or instant on its track.
 */
#include <gtest/gtest.h>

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
