#include <gtest/gtest.h>

#include <fstream>

#include "gamesim/report/perfetto_trace.h"
#include "gamesim/report/session_lanes.h"
#include "gamesim/report/session_replay.h"
#include "gamesim/report/trace_file.h"
#include "report_fixture.h"

// A trace written to its file and read back gives the report the run printed: the same
// timeline, summary and checks, for every shipped scenario, and for one played by an agent
// (whose summary says how it ended).
TEST(SessionReplay, AWrittenTraceReadBackPrintsWhatTheRunPrinted) {
    const auto dir = report_test::TempDir("replay");
    std::vector<std::pair<std::string, sim::Scenario>> played;
    for (const std::string& name : report_test::ShippedNames()) played.emplace_back(name, report_test::Shipped(name));
    sim::Scenario agent = report_test::Shipped("long_session");
    agent.player.model = sim::PlayerSettings::Model::Agent;
    agent.duration = sim::kScenarioLongestSeconds;
    played.emplace_back("long_session_agent", agent);
    for (const auto& [name, scenario] : played) {
        SCOPED_TRACE(name);
        engine::MemoryKeyValueStore store;
        const auto result = gamesim::PlaySession(store, scenario);
        const auto path = (dir / (name + ".jsonl")).string();
        {
            std::ofstream out(path, std::ios::binary);
            result->trace.WriteJsonLines(out);
        }
        const auto file = gamesim::report::ReadTraceFile(path);
        ASSERT_TRUE(file) << file.error;
        const auto replay = gamesim::report::ReplaySession(file.records, "unnamed");
        EXPECT_TRUE(replay->complete);
        EXPECT_EQ(report_test::Printed(*replay->report, true), report_test::Printed(*result->report, true));
        EXPECT_EQ(replay->breaches.size(), result->report->Breaches().size());
    }
    std::filesystem::remove_all(dir);
}

TEST(SessionReplay, BreachesAreTimedOnTheRecordThatBrokeTheCheck) {
    // An error line breaks the no-errors check on that very line.
    std::vector<sim::TraceRecord> records(3);
    records[0] = {0, 0.0, 0.0, "log", {{"level", "info"}, {"text", "start"}}};
    records[1] = {60, 1.0, 1.5, "log", {{"level", "error"}, {"text", "it broke"}}};
    records[2] = {120, 2.0, 2.5, "session", {{"event", "end"}, {"scenario", "tiny"}, {"session", 1}}};
    const auto replay = gamesim::report::ReplaySession(records, "unnamed");
    ASSERT_EQ(replay->breaches.size(), 1u);
    EXPECT_EQ(replay->breaches[0].at, 1.5);
    EXPECT_EQ(replay->breaches[0].record, 1u);
    EXPECT_EQ(replay->scenario.name, "tiny");
}

// A trace edited by hand, cut or written by another gamesim may hold records whose fields are
// missing or of another type: each reads as its default, and the report, the lanes and the
// trace-viewer file are made all the same.
TEST(SessionReplay, FieldsThatAreMissingOrOfAnotherTypeReadAsTheirDefaults) {
    using Json = nlohmann::ordered_json;
    std::vector<sim::TraceRecord> records = {
        {0, 0.0, 0.0, "sdk", {{"sdk", "mediation"}, {"call", "OnAdDisplayed"}}},  // no args
        {1, 0.1, 0.1, "sdk", {{"sdk", "mediation"}, {"call", 5}, {"args", "interstitial"}}},
        {2, 0.2, 0.2, "analytics", {{"name", "ad_paid"}, {"params", Json::array({Json::array({1, "x", 2}), "y"})}}},
        {3, 0.3, 0.3, "ad", {{"format", "app_open"}, {"event", "lock"}, {"count", "-1"}}},
        {4, 0.4, 0.4, "cover", {{"event", "opened"}, {"by", Json::object()}}},
        {5, 0.5, 0.5, "log", {{"level", 3}, {"text", Json::array()}}},
        {6, 0.6, 0.6, "session",
         {{"event", "end"}, {"scenario", 7}, {"seed", "x"}, {"session", 1e300}, {"unknown_taps", Json::array({1, "tap"})},
          {"actions_not_run", Json::array({Json::object({{"index", 1e300}, {"action", false}}), 3})}}},
    };
    const auto replay = gamesim::report::ReplaySession(records, "unnamed");
    EXPECT_TRUE(replay->complete);
    EXPECT_EQ(replay->scenario.name, "unnamed");
    EXPECT_EQ(replay->scenario.seed, 0u);
    const std::string printed = report_test::Printed(*replay->report, true);
    EXPECT_NE(printed.find("== unnamed: session 0 =="), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"ad_paid\" without its six parameters"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("lock went below zero"), std::string::npos) << "a count that is no number is no count";
    EXPECT_FALSE(gamesim::report::BuildLanes(records).marks.empty());
    EXPECT_FALSE(gamesim::report::PerfettoTrace(records, "unnamed").empty());
}

TEST(TraceFile, ALineThatIsNoRecordIsNamedAndNothingIsRead) {
    const auto dir = report_test::TempDir("bad_trace");
    const auto path = (dir / "t.jsonl").string();
    std::ofstream(path) << R"({"frame":0,"t":0.0,"rt":0.0,"kind":"log","level":"info","text":"a"})" << "\n"
                        << R"({"frame":"x","t":0.0})" << "\n";
    const auto file = gamesim::report::ReadTraceFile(path);
    EXPECT_EQ(file.error, path + ": line 2: not a trace record");
    EXPECT_TRUE(file.records.empty());
    EXPECT_FALSE(gamesim::report::ReadTraceFile((dir / "missing.jsonl").string()));
    std::filesystem::remove_all(dir);
}
