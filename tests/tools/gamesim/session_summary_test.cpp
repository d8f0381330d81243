/*
 * Plays whole sessions and checks the summary the report draws from them, mainly against a second
 * count made here from the same trace. CountFromTrace rebuilds the table of requests, shows,
 * refusals and revenue per format and placement from raw records, and the first test compares it
 * with the summary's rows, JSON and text for the shipped scenarios. The later tests play the
 * default scenario or a short JSON one to pin single rules: what counts as a show, why an ad was
 * refused, which actions never ran. Stores are in memory, so a session has a saved past only where
 * a test hands one on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "support/shipped_scenarios.h"
#include "support/read_and_close.h"

namespace {

using Json = nlohmann::ordered_json;

// One row's numbers. Refusals are kept by reason, in a sorted map, which also fixes the order in
// which the text lists them.
struct Counts {
    int requests = 0;
    int shows = 0;
    std::map<std::string, int> refusals;
    double revenue = 0.0;
};
using Table = std::map<std::pair<std::string, std::string>, Counts>;  // (format, placement)

// A missing or non-string argument becomes an empty string, so callers can compare without
// checking first.
std::string Arg(const Json& args, size_t i) { return args.size() > i && args[i].is_string() ? args[i].get<std::string>() : ""; }

// The numbers of each row, counted straight off the trace as docs/session.md defines them.
Table CountFromTrace(const sim::Trace& trace) {
    Table table;
    // Looking up a row also creates it with zeros, so a placement that was merely mentioned gets a
    // row. The summary must list it too, since the number of rows is compared.
    auto row = [&](const std::string& format, const std::string& placement) -> Counts& {
        return table[{format, placement.empty() ? "(none)" : placement}];
    };
    std::map<std::string, std::string> requestedAt;  // full-screen format -> placement of its latest request
    std::map<std::string, std::string> viewKind;     // banner view -> kind
    std::map<std::string, int> waiting;              // banner view -> loads not answered
    // A single pass in trace order: displays are placed by the latest request before them, so the
    // order of records matters.
    for (const auto& r : trace.Records()) {
        const Json& f = r.fields;
        if (f.contains("fault")) continue;  // a notice a simulated fault made counts nowhere
        if (r.kind == "request") {
            const std::string format = f["format"], placement = f["placement"], event = f["event"];
            // Made before the event is looked at, so an event of another kind still leaves its
            // row.
            Counts& c = row(format, placement);
            if (event == "requested") {
                ++c.requests;
                // The SDK's display record carries the format but no placement, so the latest
                // request is remembered to supply it.
                requestedAt[format] = placement;
            }
            // A request that ended without a show is counted under its reason, whether it was
            // refused outright or closed with something other than ShowSucceeded.
            if (event == "refused" || (event == "closed" && f["reason"] != "ShowSucceeded")) ++c.refusals[f["reason"]];
        } else if (r.kind == "sdk" && f["sdk"] == "mediation") {
            const std::string call = f["call"], format = Arg(f["args"], 0);
            if (call == "OnAdDisplayed") ++row(format, requestedAt[format]).shows;
            // Interstitials are left out: their refusals come from the reasons in the request
            // records alone, so one failure is not counted from two records.
            if (call == "OnAdDisplayFailed" && format != "interstitial") ++row(format, requestedAt[format]).refusals["display failed"];
        } else if (r.kind == "sdk" && f["sdk"] == "banner") {
            const std::string call = f["call"], view = Arg(f["args"], 0);
            if (call == "load") {
                // The kind is told by the load's arguments, searched as dumped text, and kept per
                // view because the later records of the view are placed by it.
                viewKind[view] = f["args"].dump().find("collapsible=") != std::string::npos ? "bottom_collapsible" : "bottom_adaptive";
                ++row("banner", viewKind[view]).requests;
                ++waiting[view];
            }
            // An answer counts only against a load still waiting. After one load, a "loaded"
            // followed by a "load_failed" adds no refusal, as the first answer has used the load
            // up.
            if ((call == "loaded" || call == "load_failed") && waiting[view] > 0) {
                --waiting[view];
                // The second argument is the error code: "2" is a missing connection, and anything
                // else is counted as no fill.
                if (call == "load_failed") ++row("banner", viewKind[view]).refusals[Arg(f["args"], 1) == "2" ? "no internet" : "no fill"];
            }
            // A banner's show is its paid impression; a view that loads and is never paid has
            // requests but no shows.
            if (call == "paid") ++row("banner", viewKind[view]).shows;
        } else if (r.kind == "analytics" && f["name"] == "ad_paid") {
            std::map<std::string, Json> params;
            // Parameters are triples of key, type and value; the type in the middle is not needed
            // here.
            for (const auto& p : f["params"]) params[p[0]] = p[2];
            // Revenue comes from the game's own event and goes to the placement that event names,
            // not to the latest request.
            row(params["ad_format"], params["position"]).revenue += params["value"].get<double>();
        }
    }
    return table;
}

// Text that does not parse fails the test but still plays a default scenario, so callers can use
// the result without a null check.
std::unique_ptr<gamesim::SessionResult> Play(engine::KeyValueStore& store, const std::string& text) {
    auto load = sim::ParseScenario(text, "case.json");
    EXPECT_TRUE(load) << load.error;
    return gamesim::PlaySession(store, load ? *load.scenario : sim::Scenario{});
}

// Plays as a first launch on an empty store. The store is gone when the caller reads the result,
// so a test that needs the saved data must use the other overload.
std::unique_ptr<gamesim::SessionResult> Play(const std::string& text) {
    engine::MemoryKeyValueStore store;
    return Play(store, text);
}

// The report prints to a C file, so a temporary one catches the text for reading back.
std::string SummaryText(const gamesim::SessionReport& report) {
    std::FILE* f = std::tmpfile();
    report.PrintSummary(f, false);
    return ReadAndClose(f);
}

// Writes the refusals as the text summary does: "locked 7, on screen 1", or "-" when there are
// none.
std::string Refusals(const std::map<std::string, int>& refusals) {
    std::string text;
    for (const auto& [reason, count] : refusals) text += (text.empty() ? "" : ", ") + reason + " " + std::to_string(count);
    return text.empty() ? "-" : text;
}

// The reference points into the result, which must be kept as long as the row is read. A missing
// row fails the test and gives an empty one, so the checks that follow do not dereference null.
const gamesim::PlacementSummary& Row(const gamesim::SessionResult& result, const std::string& format, const std::string& placement) {
    static const gamesim::PlacementSummary none;
    const auto* row = result.report->Summary().Find(format, placement);
    EXPECT_TRUE(row) << format << " " << placement;
    return row ? *row : none;
}

// Records of `kind` whose `field` is `value`, leaving out the notices a simulated fault made.
size_t Count(const sim::Trace& trace, const std::string& kind, const std::string& field, const std::string& value) {
    size_t n = 0;
    // Adds 0 or 1 per record; a record without the field counts as holding an empty string.
    for (const auto& r : trace.Records()) n += r.kind == kind && r.fields.value(field, "") == value && !r.fields.contains("fault");
    return n;
}

}  // namespace

// Every row of the summary, in its text form and in its JSON, against the trace.
TEST(SessionSummary, EveryNumberOfEveryShippedScenarioIsTheTracesCount) {
    // Counts the files actually played, so that an empty list cannot pass the test.
    int played = 0;
    for (const auto& file : test_support::ShippedFiles()) {
        SCOPED_TRACE(file.filename().string());
        const auto load = sim::LoadScenarioFile(file.string());
        ASSERT_TRUE(load) << load.error;
        engine::MemoryKeyValueStore store;
        const auto result = gamesim::PlaySession(store, *load.scenario);
        const gamesim::SessionSummary& summary = result->report->Summary();
        const Table expected = CountFromTrace(result->trace);
        const Json json = summary.ToJson();
        const std::string text = SummaryText(*result->report);

        // Both sizes are asserted before the loop, which indexes the summary and the JSON in step
        // with the expected table.
        ASSERT_EQ(summary.placements.size(), expected.size());
        ASSERT_EQ(json["placements"].size(), expected.size());
        std::map<std::string, Counts> perFormat;
        double total = 0.0;
        size_t i = 0;
        // The map is sorted by format and then placement, so matching row by row also fixes the
        // order of the summary's rows.
        for (const auto& [key, c] : expected) {
            const auto& [format, placement] = key;
            const gamesim::PlacementSummary& row = summary.placements[i];
            const Json& j = json["placements"][i++];
            EXPECT_EQ(row.format, format);
            EXPECT_EQ(row.placement, placement);
            EXPECT_EQ(row.requests, c.requests) << format << " " << placement;
            EXPECT_EQ(row.shows, c.shows) << format << " " << placement;
            EXPECT_EQ(row.refusals, c.refusals) << format << " " << placement;
            EXPECT_DOUBLE_EQ(row.revenue, c.revenue) << format << " " << placement;
            EXPECT_EQ(j["format"], format);
            EXPECT_EQ(j["placement"], placement);
            EXPECT_EQ(j["requests"], c.requests);
            EXPECT_EQ(j["shows"], c.shows);
            EXPECT_EQ(j["refusals"].size(), c.refusals.size());
            // A missing reason gives -1, which no count can equal. Together with the equal sizes
            // this makes the two sets of reasons the same.
            for (const auto& [reason, n] : c.refusals) EXPECT_EQ(j["refusals"].value(reason, -1), n) << reason;
            EXPECT_DOUBLE_EQ(j["revenue"].get<double>(), c.revenue);
            // The text row: the same numbers, revenue to the micro-dollar.
            const std::string line = fmt::format("{:<13} {:<22} {:>8} {:>6}  {:<34} {:.6f}", format, placement, c.requests, c.shows,
                                                 Refusals(c.refusals), c.revenue);
            // The padded columns are part of what is searched for, so a change of width in the
            // printed table fails here.
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

            Counts& f = perFormat[format];
            f.requests += c.requests;
            f.shows += c.shows;
            f.revenue += c.revenue;
            total += c.revenue;
        }
        // A small tolerance, because adding the same amounts in another order can change the last
        // digits of a sum.
        EXPECT_NEAR(json["totals"]["revenue"].get<double>(), total, 1e-12);
        EXPECT_NE(text.find(fmt::format("{:.6f}", total)), std::string::npos);
        for (const auto& [format, f] : perFormat) {
            EXPECT_EQ(json["totals"][format]["requests"], f.requests) << format;
            EXPECT_EQ(json["totals"][format]["shows"], f.shows) << format;
            EXPECT_NEAR(json["totals"][format]["revenue"].get<double>(), f.revenue, 1e-12) << format;
            // Total rows reuse the columns of the table: "total" stands where the format was, the
            // format where the placement was, and the refusals stay blank.
            const std::string line = fmt::format("{:<13} {:<22} {:>8} {:>6}  {:<34} {:.6f}", "total", format, f.requests, f.shows, "",
                                                 f.revenue);
            EXPECT_NE(text.find(line), std::string::npos) << line;
        }
        // The full-screen shows are the SDK's displays, the banner shows its paid impressions.
        int fullScreenShows = 0, bannerShows = 0;
        // Picks the counter to add to: rows of format "banner" go to one, the other formats to the
        // other.
        for (const auto& row : summary.placements) (row.format == "banner" ? bannerShows : fullScreenShows) += row.shows;
        EXPECT_EQ(static_cast<size_t>(fullScreenShows), Count(result->trace, "sdk", "call", "OnAdDisplayed"));
        EXPECT_EQ(static_cast<size_t>(bannerShows), Count(result->trace, "sdk", "call", "paid"));

        // The header must be the first record; session number and seed in the JSON are compared
        // with it.
        const sim::TraceRecord header = result->trace.Records().front();
        EXPECT_EQ(header.kind, "header");
        EXPECT_EQ(json["session"], header.fields["session"]);
        EXPECT_EQ(json["scenario"]["seed"], header.fields["seed"]);
        // A scenario in which no ad paid may lack the entry, which then reads as zero.
        EXPECT_EQ(json["analytics_events"].value("ad_paid", size_t{0}), Count(result->trace, "analytics", "name", "ad_paid"));
        // The number of checks is fixed here, so adding or removing one in the report means
        // changing this line.
        ASSERT_EQ(json["checks"].size(), 8u);
        for (const auto& check : json["checks"]) EXPECT_TRUE(check["passed"].get<bool>()) << check.dump();
        EXPECT_TRUE(json["actions_not_run"].empty()) << json["actions_not_run"].dump();
        ++played;
    }
    EXPECT_GE(played, 6);
}

// Two loads make two requests, but only the view that was paid for makes a show.
TEST(SessionSummary, BannerShowsArePaidImpressionsNotLoads) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, sim::DefaultScenario());
    // View 2 comes on screen and is paid; view 3 loads and never shows.
    const auto& collapsible = Row(*result, "banner", "bottom_collapsible");
    EXPECT_EQ(collapsible.requests, 2);
    EXPECT_EQ(collapsible.shows, 1);
    EXPECT_GT(collapsible.revenue, 0.0);
}

TEST(SessionSummary, AnAppOpenShowAndItsRevenueShareTheGamesPlacement) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, sim::DefaultScenario());
    // The resume after the pause shows one; its revenue is reported as "app_paused". The app's
    // returns from the other full-screen ads are refused by their own lock or screen.
    const auto& paused = Row(*result, "app_open", "app_paused");
    // The requests add up: 7 refused by the lock, 1 because an ad was on screen, and 1 shown make
    // 9.
    EXPECT_EQ(paused.requests, 9);
    EXPECT_EQ(paused.shows, 1);
    EXPECT_EQ(paused.refusals, (std::map<std::string, int>{{"locked", 7}, {"on screen", 1}}));
    EXPECT_GT(paused.revenue, 0.0);
    // No row under the format's own name: neither an attempt nor revenue may land beside the
    // game's placement.
    EXPECT_EQ(result->report->Summary().Find("app_open", "app_open"), nullptr);
}

TEST(SessionSummary, EveryAppOpenAttemptIsCountedWithItsCause) {
    // Start-up attempts with nothing loaded.
    {
        // With a fill of 0 no app-open ad ever loads, so the attempts made at start-up all end the
        // same way.
        const auto result = Play(R"({"duration": 20, "device": {"earlier_sessions": 3}, "mediation": {"app_open": {"fill": 0}}})");
        const auto& row = Row(*result, "app_open", "app_open");
        EXPECT_EQ(row.requests, 16);
        EXPECT_EQ(row.refusals, (std::map<std::string, int>{{"not loaded", 16}}));
        // The cover's own counter must agree with the row: 16 attempts, 16 refusals.
        EXPECT_EQ(result->report->Summary().appOpenCoverAttempts, 16);
    }
    // A resume 1 s after an interstitial has closed: the app-open lock holds for 5 game s, as
    // it does when the app comes back from the interstitial itself.
    {
        // Equal bounds fix the ad at 3 s: asked for at 12 s it is gone by about 15 s, and the
        // pause at 16 real seconds falls within the lock.
        const auto result = Play(R"({"duration": 30, "device": {"earlier_sessions": 1},
            "mediation": {"interstitial": {"open_seconds": [3, 3]}, "app_open": {"fill": 0}},
            "actions": [{"at": 12, "tap": "mainmenu_play"}, {"at_real": 16, "pause": 2}]})");
        const auto& row = Row(*result, "app_open", "app_paused");
        // Two returns to the app, one from the interstitial and one from the pause, both refused
        // by the lock.
        EXPECT_EQ(row.requests, 2);
        EXPECT_EQ(row.refusals, (std::map<std::string, int>{{"locked", 2}}));
        // The cover's counter takes in the start-up attempts only, so it equals the other
        // placement's requests.
        EXPECT_EQ(result->report->Summary().appOpenCoverAttempts, Row(*result, "app_open", "app_open").requests)
            << "the resume is not the cover's";
    }
}

TEST(SessionSummary, AnInterstitialOnScreenAtTheEndIsShownAndSaysSo) {
    // The ad would stay up for 100 s from second 12, far past the session's end at 30 s.
    const auto result = Play(R"({"duration": 30, "mediation": {"interstitial": {"open_seconds": [100, 100]}},
        "actions": [{"at": 12, "tap": "mainmenu_play"}]})");
    const auto& row = Row(*result, "interstitial", "mainmenu_play");
    EXPECT_EQ(row.requests, 1);
    EXPECT_EQ(row.shows, 1);
    EXPECT_TRUE(row.onScreenAtEnd);
    // Revenue is counted although the ad has not been closed.
    EXPECT_GT(row.revenue, 0.0);
    // The request's closed action is still open here, and that is no breach while the ad is on
    // screen. The message reads the first breach, which works because gtest builds it only when
    // the check fails, that is, when there is one.
    EXPECT_TRUE(result->report->Breaches().empty()) << result->report->Breaches()[0];
    EXPECT_NE(SummaryText(*result->report).find("(still on screen at the end)"), std::string::npos);
}

// The app is already in the background behind the ad: the player's trip away and back is the
// ad's screen's, and the game hears only its return when the ad has gone.
TEST(SessionSummary, AMomentAwayWhileAnAdCoversTheAppDoesNotReachTheGame) {
    // The ad covers the app from about 12 s to 22 s, and the pause from 15 s to 18 s lies wholly
    // inside that time.
    const auto result = Play(R"({"duration": 40, "device": {"earlier_sessions": 1},
        "mediation": {"interstitial": {"open_seconds": [10, 10]}, "app_open": {"fill": 0}},
        "actions": [{"at": 12, "tap": "mainmenu_play"}, {"at": 15, "pause": 3}]})");
    const auto& row = Row(*result, "app_open", "app_paused");
    // The one request is the return from the ad itself. Had the pause reached the game as well,
    // there would be two.
    EXPECT_EQ(row.requests, 1);
    EXPECT_EQ(row.refusals, (std::map<std::string, int>{{"locked", 1}}));
    size_t unnoticed = 0;
    for (const auto& r : result->trace.Records()) {
        unnoticed += r.kind == "log" && r.fields.value("text", "").find("without its hidden notice") != std::string::npos;
    }
    EXPECT_EQ(unnoticed, 0u) << "the interstitial is not taken as gone while it is on screen";
    EXPECT_EQ(Row(*result, "interstitial", "mainmenu_play").shows, 1);
    EXPECT_TRUE(result->report->Breaches().empty()) << result->report->Breaches()[0];
}

// Offline, the remote fetch must end as faulted and be followed by no activation, and the banner's
// loads must fail for want of a connection.
TEST(SessionSummary, OfflineNothingIsFetchedAndNoBannerLoadsOrPays) {
    const auto result = Play(R"({"duration": 40, "device": {"internet": false}})");
    EXPECT_EQ(Count(result->trace, "sdk", "call", "loaded"), 0u);
    EXPECT_EQ(Count(result->trace, "sdk", "call", "paid"), 0u);
    EXPECT_EQ(Count(result->trace, "sdk", "call", "Activate"), 0u);
    bool faulted = false;
    // The call's name is tested first, so the arguments are read only on records that have them.
    for (const auto& r : result->trace.Records()) faulted |= r.fields.value("call", "") == "OnFetchDone" && r.fields["args"][0] == "faulted";
    EXPECT_TRUE(faulted);
    const auto& adaptive = Row(*result, "banner", "bottom_adaptive");
    // Throws if the reason is missing, which fails the test just as a count of zero would.
    EXPECT_GE(adaptive.refusals.at("no internet"), 1);
    EXPECT_EQ(adaptive.revenue, 0.0);
}

TEST(SessionSummary, EachSessionDrawsItsOwnNumbersAndReplaysTheSame) {
    engine::MemoryKeyValueStore first;
    const auto session1 = gamesim::PlaySession(first, sim::DefaultScenario());
    const auto afterFirst = first.SavedSnapshot();
    // Two stores from one snapshot: both sessions start from the same saved state, as the second
    // session of the same player.
    engine::MemoryKeyValueStore a(afterFirst), b(afterFirst);
    const auto session2 = gamesim::PlaySession(a, sim::DefaultScenario());
    const auto again = gamesim::PlaySession(b, sim::DefaultScenario());
    EXPECT_EQ(session2->report->SessionCount(), 2);
    // The scenario is the same, so the difference in revenue comes from the session's own draws.
    EXPECT_NE(Row(*session1, "interstitial", "inventory_sell_item").revenue,
              Row(*session2, "interstitial", "inventory_sell_item").revenue);
    std::ostringstream x, y;
    session2->trace.WriteJsonLines(x);
    again->trace.WriteJsonLines(y);
    // The replay is compared over the whole written trace, so one differing record or time is
    // enough to fail.
    EXPECT_EQ(x.str(), y.str());
    // The first session uses the scenario's seed as it is; later ones get a seed that depends on
    // their number.
    EXPECT_EQ(sim::SessionSeed(1, 1), 1u);
    EXPECT_NE(sim::SessionSeed(1, 2), sim::SessionSeed(1, 3));
}

TEST(SessionSummary, ActionsThatNeverRanAndUnknownTapsAreListedAndBreaches) {
    // A time scale of 0 at second 5 stops game time there, so the action due at game second 8
    // never comes up. The one due at 25 real seconds lies past the session's 20.
    const auto result = Play(R"({"duration": 20, "actions": [
        {"at": 2, "tap": "no_such_button"},
        {"at": 5, "time_scale": 0},
        {"at": 8, "tap": "open:pause"},
        {"at_real": 25, "quit": true}]})");
    const auto& summary = result->report->Summary();
    ASSERT_EQ(summary.actionsNotRun.size(), 2u);
    // Indexes count from zero in the order of the scenario: 2 is the tap on "open:pause", 3 is the
    // quit.
    EXPECT_EQ(summary.actionsNotRun[0].index, 2u);
    EXPECT_EQ(summary.actionsNotRun[0].why, "game time reached only 5.000 s by the end (20.000 real s)");
    EXPECT_EQ(summary.actionsNotRun[1].index, 3u);
    EXPECT_EQ(summary.actionsNotRun[1].why, "the session ended at 20.000 real s");
    std::map<std::string, size_t> failures;
    for (const auto& check : summary.checks) failures[check.name] = check.failures.size();
    EXPECT_EQ(failures["all_actions_ran"], 2u);
    // The unknown tap did run, at second 2, so it fails this check and is not among the actions
    // that never ran.
    EXPECT_EQ(failures["known_tap_names"], 1u);
    const Json json = summary.ToJson();
    EXPECT_EQ(json["actions_not_run"][0]["when"], "at 8");
    EXPECT_EQ(json["actions_not_run"][1]["action"], "quit");
}

// A refusal by an interval names its gate and carries the real time at which that gate opened
// again.
TEST(SessionSummary, AnIntervalRefusalSaysWhichGateAndWhenItReopened) {
    engine::MemoryKeyValueStore store;
    const auto result = gamesim::PlaySession(store, sim::DefaultScenario());
    const auto& gates = result->report->Summary().gateRefusals;
    // Asserted because the first entry is read by index below.
    ASSERT_GE(gates.size(), 2u);
    EXPECT_EQ(gates[0].placement, "mainmenu_play");
    EXPECT_EQ(gates[0].gate, "start delay");
    ASSERT_TRUE(gates[0].reopenedAtRt);
    EXPECT_NEAR(*gates[0].reopenedAtRt, 10.0, 0.02);  // ten real seconds after the SDK was asked to start
    bool rewardedInterval = false;
    for (const auto& g : gates) {
        rewardedInterval |= g.gate == "rewarded interval";
        // Asserted before the comparison, which reads the optional. A gate must reopen later than
        // the refusal it caused.
        ASSERT_TRUE(g.reopenedAtRt);
        EXPECT_GT(*g.reopenedAtRt, g.rt);
    }
    EXPECT_TRUE(rewardedInterval);
}

TEST(SessionSummary, TheScenarioReaderKnowsTheKeysTheGameReads) {
    // The game announces its keys with their defaults as it starts remote configuration.
    const auto result = Play(R"({"duration": 2})");
    // Stays null if the game announces nothing; its size is then 0 and the check below fails.
    Json defaults;
    for (const auto& r : result->trace.Records()) {
        if (r.kind == "sdk" && r.fields.value("call", "") == "SetDefaults") defaults = r.fields["args"][0];
    }
    // With equal sizes and each reader key found among the defaults, neither side can have a key
    // the other lacks.
    ASSERT_EQ(defaults.size(), sim::RemoteConfigKeys().size());
    for (const auto& key : sim::RemoteConfigKeys()) {
        ASSERT_TRUE(defaults.contains(key.name)) << key.name;
        const Json& value = defaults[key.name];
        if (key.type == sim::RemoteConfigKey::Type::Text) {
            EXPECT_EQ(value, key.defaultValue) << key.name;
        } else {
            // The reader keeps its defaults as text, so numbers are parsed and compared as floats;
            // "25" and 25.0 are equal here, while text keys must match exactly.
            EXPECT_FLOAT_EQ(value.get<float>(), std::stof(key.defaultValue)) << key.name;
        }
    }
}
