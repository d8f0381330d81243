#include <gtest/gtest.h>

#include <fstream>

#include "gamesim/report/session_replay.h"
#include "gamesim/report/trace_file.h"
#include "report_fixture.h"

// A trace written to its file and read back gives the report the run printed: the same
// timeline, summary and checks, for every shipped scenario.
TEST(SessionReplay, AWrittenTraceReadBackPrintsWhatTheRunPrinted) {
    const auto dir = report_test::TempDir("replay");
    for (const std::string& name : report_test::ShippedNames()) {
        SCOPED_TRACE(name);
        engine::MemoryKeyValueStore store;
        const sim::Scenario scenario = report_test::Shipped(name);  // the report holds on to it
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
