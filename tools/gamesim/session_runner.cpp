/*
 * Plays one simulated game session on a key-value store and reports on it. RunSession turns the
 * options into a scenario, an optional trace file and a store, hands them to PlaySession, then
 * prints the report and writes the files asked for. PlaySession first brings the stored session
 * count up to what the scenario wants, then runs the app. The trace links the parts: its records
 * reach the report live through a callback, and the same records are later written out or drawn.
 */
#include "gamesim/session_runner.h"

#include <fstream>
#include <memory>

#include "ads/mediation/max_ads_manager.h"
#include "gamesim/ad_decision_recorder.h"
#include "gamesim/cover_recorder.h"
#include "gamesim/report/report_command.h"
#include "gamesim/session_scene.h"
#include "platform/engine/memory_key_value_store.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "sim/scenario/session_host.h"
#include "startup/user_data.h"

namespace gamesim {

namespace {

// A run of the app before the session, which leaves the user record saying the device has
// started `sessions` times (more if it already says so).
void PrimeEarlierSessions(engine::KeyValueStore& store, int sessions) {
    if (sessions <= 0) return;
    engine::Engine earlier(store);
    UserData::Load(false);
    // With `sessions` 5 and a count of 3 after the load, `stored` is 2 and 5 is saved; with a
    // count of 8, `stored` is 7 and the record is left alone.
    const int stored = UserData::current().sessionCount - 1;  // the load counted this run
    if (stored >= sessions) return;                          // nothing saved: the count stays
    UserData::current().sessionCount = sessions;
    UserData::Save();
}

}  // namespace

// The report keeps a reference to `scenario`, so the caller must keep the scenario alive as long
// as it uses the result.
std::unique_ptr<SessionResult> PlaySession(engine::KeyValueStore& store, const sim::Scenario& scenario) {
    PrimeEarlierSessions(store, scenario.device.earlierSessions);
    auto result = std::make_unique<SessionResult>();
    result->report = std::make_unique<SessionReport>(scenario);
    SessionReport& report = *result->report;
    // Connected before the host is built, so records added during its start reach the report too.
    result->trace.onRecord = [&report](const sim::TraceRecord& record) { report.OnTraceRecord(record); };
    {
        sim::SessionHost host(store, scenario, result->trace);
        // The program's configuration may give the mediation SDK another account key.
        if (scenario.mediationSdkKey) MAXAdsManager::Settings().maxSdkKey = *scenario.mediationSdkKey;
        // Needs the running app, so it follows the host; it precedes the scene so that notices
        // raised while building are heard.
        report.Attach();
        AdDecisionRecorder decisions(result->trace);
        CoverRecorder cover(result->trace);
        std::unique_ptr<SessionScene> scene = SessionScene::Build(host);
        // Takes the cover as the build left it, before the first frame can change it.
        cover.AfterFrame(scene->Cover());
        report.AfterFrame(scene->Cover());
        host.Run([&scene](const sim::ScenarioAction& action) { return scene->Perform(action); },
                 [&] {
                     decisions.AfterFrame();
                     cover.AfterFrame(scene->Cover());
                     report.AfterFrame(scene->Cover());
                 },
                 [&scene] { return scene->Covered(); });
        // Read while the host still exists, and used for both the trace record and the live check,
        // so a replay judges the same value.
        const bool interstitialOnScreen = host.Mediation().IsOnScreen(sdk::FullScreenFormat::Interstitial);
        // What a report read back from the trace needs to end the session as this one does.
        result->trace.onRecord = nullptr;
        // The callback is already cleared, so the live report does not receive this record; the
        // Finish calls below end it instead.
        result->trace.Add("session", {{"event", "end"},
                                      {"scenario", scenario.name},
                                      {"seed", scenario.seed},
                                      {"expect_errors", scenario.expectErrors},
                                      {"session", UserData::current().sessionCount},
                                      {"quitted", host.Quitted()},
                                      {"interstitial_on_screen", interstitialOnScreen}});
        // Comes before the report's own Finish, which gathers the breaches of these checks.
        report.Checks().Finish(interstitialOnScreen);
        report.Finish(UserData::current().sessionCount, host.Quitted());
        result->realSeconds = host.Engine().GetClock().RealTime();
    }
    result->trace.onRecord = nullptr;
    return result;
}

int RunSession(const RunOptions& options, std::FILE* out, std::FILE* err) {
    sim::Scenario scenario;
    if (options.scenarioPath.empty()) {
        scenario = sim::DefaultScenario();
    } else {
        sim::ScenarioLoad load = sim::LoadScenarioFile(options.scenarioPath);
        if (!load) {
            std::fprintf(err, "gamesim: %s\n", load.error.c_str());
            return 2;
        }
        scenario = std::move(*load.scenario);
    }
    // Tests whether a value was given, not the value itself, so a seed of 0 still replaces the
    // scenario's.
    if (options.seed) scenario.seed = *options.seed;
    if (options.duration) scenario.duration = *options.duration;

    // Opened before the run, so a trace that cannot be written stops it before the store is touched.
    std::ofstream traceFile;
    // Opening truncates, so an earlier trace at this path is gone even if a later step stops the
    // run.
    if (!options.tracePath.empty()) {
        traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
        if (!traceFile) {
            std::fprintf(err, "gamesim: %s: cannot be written\n", options.tracePath.c_str());
            return 2;
        }
    }

    if (std::string error; !report::PicturesCanBeMade(options.htmlPath, error)) {
        std::fprintf(err, "gamesim: %s\n", error.c_str());
        return 2;
    }

    std::unique_ptr<engine::KeyValueStore> store;
    if (options.storePath == ":memory:") {
        store = std::make_unique<engine::MemoryKeyValueStore>();
    } else {
        auto opened = engine::SqliteKeyValueStore::Open(options.storePath);
        if (!opened) {
            std::fprintf(err, "gamesim: %s\n", opened.error.c_str());
            return 2;
        }
        for (const auto& warning : opened.warnings) std::fprintf(err, "gamesim: %s\n", warning.c_str());
        store = std::move(opened.store);
    }
    if (options.fresh) {
        store->DeleteAll();
        // A failed save ends the run, so a session meant to start fresh is not played on old data.
        if (!store->Save()) {
            std::fprintf(err, "gamesim: cannot empty the store %s: %s\n", options.storePath.c_str(), store->LastError().c_str());
            return 2;
        }
    }

    std::unique_ptr<SessionResult> result = PlaySession(*store, scenario);
    if (!options.quiet) result->report->PrintTimeline(out, options.colour);
    result->report->PrintSummary(out, options.colour);

    if (traceFile.is_open()) {
        result->trace.WriteJsonLines(traceFile);
        // Pushes buffered output to the file first, so the test below also catches a write that
        // fails only then.
        traceFile.flush();
        if (!traceFile) {
            std::fprintf(err, "gamesim: %s: writing the trace failed\n", options.tracePath.c_str());
            return 2;
        }
    }
    if (!options.htmlPath.empty() || !options.perfettoPath.empty()) {
        std::string error;
        if (!report::WriteSessionPictures(result->trace.Records(), scenario.name, options.htmlPath, options.perfettoPath, error)) {
            std::fprintf(err, "gamesim: %s\n", error.c_str());
            return 2;
        }
    }
    // Breaches alone do not change the exit code: two breaches give 0 without `strict` and 1 with
    // it.
    return options.strict && !result->report->Breaches().empty() ? 1 : 0;
}

}  // namespace gamesim
