/*
 * Plays a batch into a results file, replays single devices from that file, and checks the exit
 * code and the printed text: 0 when the replay agrees with the stored rows, 1 when it differs, 2
 * when the request cannot be met. Each test first makes agents.db with Batch, since Of points its
 * options there, and then calls Replay, which leaves the two output streams in stdoutText and
 * stderrText. The checks count on that text being the latest command's alone, so it has to be
 * looked at before the next command runs.
 */
#include <sqlite3.h>

#include <map>

#include "gamesim/batch/device_plan.h"
#include "gamesim/commands/replay_command.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

class ReplayTest : public BatchTest {
protected:
    // Hands the options straight to RunReplay with no command line in between, so the refusals
    // tested here come from the replay itself and not from argument parsing.
    int Replay(const ReplayOptions& options) {
        return Capture([&](std::FILE* o, std::FILE* e) { return RunReplay(options, o, e); });
    }
    ReplayOptions Of(int device, const std::string& variant) const {
        ReplayOptions options;
        options.resultsPath = Path("agents.db");
        options.device = device;
        options.variant = variant;
        return options;
    }
    // Moves on one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    static int Count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

}  // namespace

// Replay plays a device from what the results file holds alone (the study file is gone), for
// every kind of device: one that churned, one the horizon ended, one that started offline.
TEST_F(ReplayTest, ReplayingADeviceGivesTheBatchsRowsForEveryKindOfDevice) {
    const std::string studyPath = Write("agents.json", kAgentStudy);
    ASSERT_EQ(Batch(studyPath, Path("agents.db")), 0) << stderrText;
    // Loaded before the file is removed, because PlanDevice and PlanSession below need the study
    // to tell which devices started offline.
    const StudyLoad load = LoadStudyFile(studyPath);
    ASSERT_TRUE(load) << load.error;
    std::filesystem::remove(studyPath);

    // device -> what kind it is, under the second variant
    std::map<std::string, int> kinds;
    const Rows rows = RowsOf(Path("agents.db"));
    for (const results::DeviceOutcomeRow& o : rows.outcomes) {
        if (o.variant != "interval_60") continue;
        // emplace keeps the first device found for a kind and ignores later ones, so the map's
        // size is the number of kinds seen. One device may stand for several kinds.
        if (o.churned) kinds.emplace("churned", o.device);
        const DevicePlan plan = PlanDevice(*load.study, o.device);
        for (int s = 1; s <= o.appStarts; ++s) {
            if (!PlanSession(*load.study, plan, o.device, s).scenario.device.internet) kinds.emplace("offline start", o.device);
        }
    }
    for (const results::SessionRow& r : rows.sessions) {
        if (r.variant == "interval_60" && r.endReason == "horizon") kinds.emplace("horizon", r.device);
    }
    // Without this check a kind that never came up would go untested, and kinds["horizon"] below
    // would quietly insert device 0.
    ASSERT_EQ(kinds.size(), 3u) << "the study has a device of every kind";

    for (const auto& [kind, device] : kinds) {
        int appStarts = 0;
        for (const results::DeviceOutcomeRow& o : rows.outcomes) appStarts = o.device == device && o.variant == "interval_60" ? o.appStarts : appStarts;
        EXPECT_EQ(Replay(Of(device, "interval_60")), 0) << kind << ": " << stderrText << stdoutText;
        EXPECT_NE(stdoutText.find("every row equals the batch's"), std::string::npos) << kind;
        // The leading newline ties the match to the start of a line; a heading on the very first
        // line of the output would not be counted.
        EXPECT_EQ(Count(stdoutText, "\n-- app start "), appStarts) << kind;
    }

    // One app start written out: its trace, page and summary.
    ReplayOptions one = Of(kinds["horizon"], "interval_60");
    // There is such a row, because the "horizon" entry was filled from one; that is why
    // one.session can be dereferenced at the end.
    for (const results::SessionRow& r : rows.sessions) {
        if (r.device == one.device && r.variant == one.variant && r.endReason == "horizon") one.session = r.session;
    }
    one.tracePath = Path("one.jsonl");
    one.summaryJsonPath = Path("one.json");
    ASSERT_EQ(Replay(one), 0) << stderrText;
    EXPECT_EQ(Count(stdoutText, "\n-- app start "), 1);
    EXPECT_NE(Read(Path("one.jsonl")).find("\"kind\":\"header\""), std::string::npos);
    const auto summary = nlohmann::json::parse(Read(Path("one.json")));
    // App starts count from 1, so the fallback 0 for a missing key can never pass as the right
    // session.
    EXPECT_EQ(summary.value("session", 0), *one.session);
}

// A row changed in the file is found: the replay says which app start and exits with 1.
TEST_F(ReplayTest, AReplayThatDiffersFromTheBatchSaysWhereAndExitsWithOne) {
    ASSERT_EQ(Batch(Write("agents.json", kAgentStudy), Path("agents.db")), 0) << stderrText;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path("agents.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE sessions SET duration = duration + 1 WHERE device = 2 AND session = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Replay(Of(2, "control")), 1);
    EXPECT_NE(stdoutText.find("app start 1 differs: the batch "), std::string::npos) << stdoutText;
}

// The expected texts are only the start of the error: the last one stops before the number of app
// starts, which depends on how device 0 played.
TEST_F(ReplayTest, ADeviceVariantOrAppStartThatIsNotThereIsRefusedWithTwo) {
    ASSERT_EQ(Batch(Write("agents.json", kAgentStudy), Path("agents.db")), 0) << stderrText;
    ReplayOptions noSession = Of(0, "control");
    noSession.tracePath = Path("t.jsonl");
    ReplayOptions pastTheEnd = Of(0, "control");
    pastTheEnd.session = 99;
    const struct {
        ReplayOptions options;
        std::string error;
    } cases[] = {
        {Of(8, "control"), Path("agents.db") + ": device 8 is not in it"},
        {Of(0, "interval_99"), Path("agents.db") + ": no variant \"interval_99\" (its variants: control, interval_60)"},
        {noSession, "--trace, --html and --summary-json write one app start: give --session K"},
        {pastTheEnd, "--session: device 0 played app starts 1 to "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Replay(c.options), 2) << c.error;
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(stderrText.rfind("gamesim: " + c.error, 0), 0u) << stderrText;
        EXPECT_TRUE(stdoutText.empty()) << stdoutText;
    }
    EXPECT_FALSE(Exists("t.jsonl"));
}

}  // namespace gamesim::batch::testing
