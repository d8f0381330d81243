/*
 * Fills a Trace by way of the log sink, the analytics wrapper and direct calls, and checks the
 * records and the JSON lines written from them. Each line starts with the frame and the two
 * clocks, followed by the kind and that kind's own fields. The fixture supplies a running engine
 * for the tests that need a log or a clock, while the thread test uses a bare Trace.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "sim/analytics/sim_analytics_sdk.h"
#include "sim/trace/trace.h"
#include "sim/trace/trace_log_sink.h"
#include "sim/trace/tracing_analytics_sdk.h"
#include "support/engine_fixture.h"

namespace {

// Gathers the lines in memory, so that a test can compare the whole output, newlines included, as
// one string.
std::string JsonLines(const sim::Trace& trace) {
    std::ostringstream out;
    trace.WriteJsonLines(out);
    return out.str();
}

class TraceTest : public EngineTest {};

}  // namespace

TEST_F(TraceTest, EveryKindOfRecordIsWrittenWithItsFrameTimesKindAndFieldsInOrder) {
    sim::Trace trace;
    E().Logs().AddSink(std::make_shared<sim::TraceLogSink>(trace));
    sim::SimAnalyticsSdk service;
    sim::TracingAnalyticsSdk analytics(service, trace);
    // Half speed makes game time differ from real time, so "t" and "rt" written the wrong way
    // round would show.
    E().GetClock().SetTimeScale(0.5f);
    E().Tick(0.25);
    E().Tick(0.25);  // frame 2, 0.5 real seconds, 0.25 game seconds

    engine::Log::Warning("Max Rewarded Ads Loaded");
    // Parameters are written as name, type and value in the order given, so the integer 3 and the
    // double 0.5 stay distinguishable.
    analytics.LogEvent("ad_paid", {{"position", std::string("home")}, {"count", int64_t{3}}, {"value", 0.5}});
    trace.Sdk("mediation", "LoadAd", {"interstitial", "unit-1"});
    trace.Store("save");
    trace.Player("tap", "mainmenu_play");

    EXPECT_EQ(JsonLines(trace),
              R"({"frame":2,"t":0.25,"rt":0.5,"kind":"log","level":"warning","text":"Max Rewarded Ads Loaded"})" "\n"
              R"({"frame":2,"t":0.25,"rt":0.5,"kind":"analytics","name":"ad_paid","params":[["position","string","home"],["count","int",3],["value","double",0.5]]})" "\n"
              R"({"frame":2,"t":0.25,"rt":0.5,"kind":"sdk","sdk":"mediation","call":"LoadAd","args":["interstitial","unit-1"]})" "\n"
              R"({"frame":2,"t":0.25,"rt":0.5,"kind":"store","op":"save"})" "\n"
              R"({"frame":2,"t":0.25,"rt":0.5,"kind":"player","action":"tap","target":"mainmenu_play"})" "\n");
}

// The line is written straight from the record; fields with no members, or none at all, or a
// member that names one of the line's own (a record read back from an edited file) read as
// the record's JSON form does, and bytes that are not UTF-8 come out as U+FFFD.
TEST_F(TraceTest, ALineIsTheRecordsJsonWhateverItsFields) {
    // An empty object and a null value are separate cases: both mean no fields, but they are
    // different JSON types.
    const nlohmann::ordered_json cases[] = {
        nlohmann::ordered_json::object(),
        nlohmann::ordered_json(),
        {{"kind", "edited"}, {"text", "after"}},
        {{"text", "bad \xff byte \"quoted\"\n"}, {"value", 1e-7}},
    };
    for (const auto& fields : cases) {
        sim::Trace trace;
        trace.Add("log", fields);
        const sim::TraceRecord record = trace.Records().front();
        // The expected side needs the replace handler, since dump throws on invalid UTF-8 by
        // default. The indent of -1 keeps it on one line.
        EXPECT_EQ(JsonLines(trace), record.ToJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")
            << fields.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
}

// Under ThreadSanitizer this also shows that appends from several threads never race.
TEST(TraceThreads, AppendsFromSeveralThreadsAreAllKeptInEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    sim::Trace trace;
    std::atomic<int> observed{0};
    // Set before the threads start, so they only read it. It runs for records appended by several
    // threads, hence the atomic counter.
    trace.onRecord = [&observed](const sim::TraceRecord&) { observed.fetch_add(1, std::memory_order_relaxed); };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&trace, t] {
            for (int i = 0; i < kEach; ++i) trace.Sdk("banner", "notice", {t, i});
        });
    }
    // Joining first makes the appends, and the relaxed counts, visible to the checks below.
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(trace.Size(), size_t{kThreads * kEach});
    EXPECT_EQ(observed.load(), kThreads * kEach);
    // Threads may interleave freely, but each one's own numbers must appear as 0, 1, 2 and so on;
    // next[t] is the number due from thread t.
    std::vector<int> next(kThreads, 0);
    for (const auto& record : trace.Records()) {
        const int t = record.fields["args"][0].get<int>();
        // Asserted because t indexes next below.
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(record.fields["args"][1].get<int>(), next[t]) << "thread " << t;
        ++next[t];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}
