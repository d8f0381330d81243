// The shipped scenario of misbehaving SDKs, through the program's front door and in its trace:
// the records of what the game decided, the thread of every notice, the redacted key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "gamesim/commands/run_command.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "support/read_and_close.h"

namespace {

const std::string kFaultySdks = std::string(GAMESIM_SCENARIOS_DIR) + "/faulty_sdks.json";

struct StrictRun {
    int code = 0;
    std::string out;
};

// Runs the session as the command does, with strict on, and returns its exit code and standard
// output. The error stream gets its own temporary file, which is closed unread; ReadAndClose takes
// care of closing the other.
StrictRun RunStrict(const std::string& scenarioPath) {
    gamesim::RunOptions options;
    options.scenarioPath = scenarioPath;
    options.storePath = ":memory:";
    options.quiet = true;
    options.strict = true;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    StrictRun run;
    run.code = gamesim::RunSession(options, out, err);
    run.out = ReadAndClose(out);
    std::fclose(err);
    return run;
}

}  // namespace

TEST(FaultySdksScenario, PassesEveryCheckUnderStrictAndCountsTheFaultsByKind) {
    const StrictRun run = RunStrict(kFaultySdks);
    EXPECT_EQ(run.code, 0) << run.out;
    // The number is the count of session checks, so adding or removing one means changing this
    // text here and in the next test.
    EXPECT_NE(run.out.find("checks: all 8 passed"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find("faults injected"), std::string::npos) << run.out;
    for (const char* kind : {"mediation duplicate_notice", "mediation stale_notice", "mediation late_revenue",
                             "mediation display_failure_after_shown", "mediation missing_hidden", "banner stale_notice",
                             "banner paid_without_view"}) {
        EXPECT_NE(run.out.find(kind), std::string::npos) << kind;
    }
}

TEST(FaultySdksScenario, AdsThatNeverSendTheirHiddenNoticeAreTakenAsClosedAndEveryCheckHolds) {
    // Starts from the shipped file and raises one rate to 1.0, so the other faults in it stay in
    // play.
    std::ifstream in(kFaultySdks);
    nlohmann::json scenario = nlohmann::json::parse(in);
    scenario["mediation"]["faults"]["missing_hidden"] = 1.0;
    // The process id keeps test processes running side by side from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("faulty_missing_hidden_" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before RunStrict reads it.
    std::ofstream(path) << scenario.dump();
    const StrictRun run = RunStrict(path.string());
    std::filesystem::remove(path);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("checks: all 8 passed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("mediation missing_hidden"), std::string::npos) << run.out;
}

TEST(FaultySdksScenario, TheTraceShowsTheHubTheRequestsTheGateAndTheLock) {
    const auto load = sim::LoadScenarioFile(kFaultySdks);
    ASSERT_TRUE(load) << load.error;
    engine::MemoryKeyValueStore store;
    // Calls PlaySession rather than the command, since the checks below walk the trace record by
    // record.
    const auto result = gamesim::PlaySession(store, *load.scenario);

    // One pass collects what occurred, and the checks after the loop ask only whether it did;
    // order and repeats do not matter to them.
    std::set<std::string> hubEvents, closeReasons, rewardedOutcomes, appOpenAttempts;
    bool gateOpened = false, gateClosed = false, lockHeld = false, lockReleased = false, keyRedacted = false;
    for (const auto& r : result->trace.Records()) {
        const auto& f = r.fields;
        if (r.kind == "hub") {
            hubEvents.insert(f.value("event", ""));
            if (f.value("event", "") == "OnBannerResized") {
                EXPECT_EQ(f["args"].size(), 1u);
            }
        } else if (r.kind == "ad") {
            const std::string format = f.value("format", ""), event = f.value("event", "");
            if (format == "interstitial" && event == "closed") {
                EXPECT_FALSE(f.value("placement", "").empty());
                closeReasons.insert(f.value("reason", ""));
            }
            if (format == "rewarded" && event == "answered") rewardedOutcomes.insert(f.value("outcome", ""));
            if (format == "app_open" && event == "attempt") appOpenAttempts.insert(f.value("from", "") + " " + f.value("result", ""));
            // The conditional picks which flag to set, so both states can be seen in one session;
            // a record without open counts as closed.
            if (event == "gate") (f.value("open", false) ? gateOpened : gateClosed) = true;
            if (event == "lock") {
                // A missing count reads as -1 and fails here. Zero means the lock is released, and
                // anything above it that it is held.
                EXPECT_GE(f.value("count", -1), 0);
                (f.value("count", 0) > 0 ? lockHeld : lockReleased) = true;
            }
        } else if (r.kind == "sdk") {
            const std::string sdk = f.value("sdk", ""), call = f.value("call", "");
            // Plain assignment: with several SetSdkKey calls the last one decides, while none at
            // all leaves the flag false and fails the test.
            if (call == "SetSdkKey") keyRedacted = f["args"] == nlohmann::ordered_json::array({"<redacted>"});
            // The scenario has the mediation SDK call from its own thread; the banner network always does.
            if ((sdk == "mediation" && call.rfind("OnAd", 0) == 0) || (sdk == "banner" && call == "loaded")) {
                EXPECT_EQ(f.value("thread", ""), "sdk") << r.ToJson().dump();
            }
        }
        // Searches the whole record as text, so the key is caught in any field of any kind of
        // record, not just in SetSdkKey.
        EXPECT_EQ(r.ToJson().dump().find("Kd3Jq8Wm1Rz6"), std::string::npos) << "the SDK key never shows";
    }
    EXPECT_TRUE(keyRedacted);
    for (const char* event : {"OnBannerResized", "OnAppOpenAdReadyToShow", "OnAppOpenAdClosed", "OnInterstitialAdClosed",
                              "OnRewardedAdClosed", "OnInterstitialAdRecordImpression", "OnRewardedAdRecordImpression",
                              "OnRewardedAdStateChanged"}) {
        EXPECT_TRUE(hubEvents.count(event)) << event;
    }
    // Shown, refused for the interval, failed after it was shown, refused with ads removed.
    for (const char* reason : {"ShowSucceeded", "Interval", "ShowFailed", "None"}) EXPECT_TRUE(closeReasons.count(reason)) << reason;
    EXPECT_TRUE(rewardedOutcomes.count("shown"));
    EXPECT_TRUE(appOpenAttempts.count("request shown"));
    // Either answer to a resume will do, as long as one was attempted.
    EXPECT_TRUE(appOpenAttempts.count("resume refused") || appOpenAttempts.count("resume shown"));
    EXPECT_TRUE(gateOpened && gateClosed);
    EXPECT_TRUE(lockHeld && lockReleased);
}
