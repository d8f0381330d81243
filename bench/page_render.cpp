// How long headless Chromium takes to draw the session page of a one-hour session: the
// page's own drawing time (its script measures it) and the whole browser run, against the
// same browser run on an empty page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <regex>

#include "gamesim/report/headless_browser.h"
#include "gamesim/report/page_html.h"
#include "gamesim/report/session_page.h"
#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"

namespace {

namespace fs = std::filesystem;

// The long session's actions again every ten minutes of game time, for an hour.
sim::Scenario OneHour() {
    sim::Scenario scenario = *sim::LoadScenarioFile(GAMESIM_SCENARIOS_DIR "/long_session.json").scenario;
    std::vector<sim::ScenarioAction> actions;
    for (int round = 0; round < 6; ++round) {
        // Each action is taken by value, so a round shifts a fresh copy and the offsets do not add
        // up: an action at 100 s lands at 100, 700, 1300 and so on up to 3100.
        for (sim::ScenarioAction a : scenario.actions) {
            // Quit actions are dropped from every round; the length of the hour rests on the
            // duration set below, 6 rounds of 600 s.
            if (a.kind == sim::ScenarioAction::Kind::Quit) continue;
            // An action may carry a game time, a real time or both; an unset one stays unset.
            if (a.atGame) *a.atGame += 600.0 * round;
            if (a.atReal) *a.atReal += 600.0 * round;
            actions.push_back(a);
        }
    }
    scenario.actions = actions;
    scenario.duration = 3600.0;
    return scenario;
}

struct Pages {
    // Must stay declared before the two paths: members are initialised in declaration order, and
    // both are built from it.
    fs::path dir = fs::temp_directory_path() / "gamesim_page_render";
    fs::path session = dir / "hour.html", blank = dir / "blank.html";
    size_t marks = 0;
    double seconds = 0.0;
    Pages() {
        fs::create_directories(dir);
        engine::MemoryKeyValueStore store;
        const auto result = gamesim::PlaySession(store, OneHour());
        const auto records = result->trace.Records();
        seconds = records.back().rt;
        std::string error;
        gamesim::report::WriteTextFile(session.string(), gamesim::report::SessionPage(records, "one hour", error), error);
        // Has no script, so it carries the marker that Open() looks for from the start.
        gamesim::report::WriteTextFile(blank.string(), "<!DOCTYPE html><html><body data-status=\"rendered\"></body></html>\n", error);
    }
    static Pages& Get() {
        // Built on the first call, which is made while a benchmark evaluates its arguments to
        // Open(), so playing the hour and writing the pages stay outside the timed loop. Both
        // benchmarks share the one instance.
        static Pages pages;
        return pages;
    }
};

void Open(benchmark::State& state, const fs::path& page, bool measured) {
    const std::string chromium = gamesim::report::FindChromium();
    if (chromium.empty()) return state.SkipWithError("headless Chromium is not on PATH");
    double drawn = 0.0;
    for (auto _ : state) {
        const auto run = gamesim::report::RunChromium(chromium, page, "--dump-dom", Pages::Get().dir);
        std::smatch m;
        // Static, so the pattern is compiled once and not in each timed run. Group 1 is the number
        // alone: data-render-ms="12.5" adds 12.5 to the sum.
        static const std::regex renderMs(R"re(data-render-ms="([0-9.]+)")re");
        if (measured && std::regex_search(run.out, m, renderMs)) drawn += std::stod(m[1].str());
        if (run.out.find("data-status=\"rendered\"") == std::string::npos) state.SkipWithError("the page did not render");
    }
    if (measured) {
        state.counters["page_draw_ms"] = drawn / static_cast<double>(state.iterations());
        state.counters["session_s"] = Pages::Get().seconds;
        state.counters["page_kb"] = static_cast<double>(fs::file_size(page)) / 1024.0;
    }
}

void OneHourSessionPage(benchmark::State& state) { Open(state, Pages::Get().session, true); }
void EmptyPage(benchmark::State& state) { Open(state, Pages::Get().blank, false); }

// Real time is used because the work happens in the browser's processes, which this process's own
// CPU time leaves out.
BENCHMARK(EmptyPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(OneHourSessionPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

