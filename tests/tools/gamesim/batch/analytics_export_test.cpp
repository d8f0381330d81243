/*
 * Runs the gamesim program as child processes and checks the analytics export that
 * --export-analytics writes beside a study's results file. SetUp plays the agents study once in
 * one piece and keeps the exported files in memory as the reference. The tests then reach the same
 * study by other routes, a killed and resumed batch, merged shards or a forced rerun, and expect
 * identical paths and bytes. A further test covers requests that must be refused with exit code 2
 * and nothing created.
 */
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <thread>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

namespace fs = std::filesystem;

// Every file of an export folder (with its variant folders), by its path within the folder.
std::map<std::string, std::string> Files(const fs::path& folder) {
    // Keys look like "control/events_20270101.json", relative to the folder, so exports written to
    // different places compare equal when their layout and bytes do.
    std::map<std::string, std::string> files;
    // With an error code the iterator does not throw on a missing folder; it starts at its end and
    // the map comes back empty, which is why the first test checks that the reference is not
    // empty.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class AnalyticsExportTest : public BatchTest {
protected:
    void SetUp() override {
        agents = Write("agents.json", kAgentStudy);
        // Program waits for the child to end, so the folder is complete when it is read below. A
        // failed ASSERT here makes GoogleTest skip the test body, so no test compares against a
        // partial reference.
        ASSERT_EQ(Program({"batch", agents, "--out", Path("whole.db"), "--jobs", "3", "--quiet", "--export-analytics",
                           Path("whole")}),
                  0)
            << stderrText;
        whole = Files(Path("whole"));
    }

    std::string agents;
    // Held in memory, so it stays valid when a test writes to the "whole" folder again.
    std::map<std::string, std::string> whole;
};

// A study of two variants gives each a folder; the agents study's variants differ, so their days do.
TEST_F(AnalyticsExportTest, EachVariantHasAFolderOfDaysOfItsOwn) {
    ASSERT_FALSE(whole.empty());
    std::map<std::string, int> byVariant;
    for (const auto& [name, text] : whole) {
        const fs::path path(name);
        // A file lying directly in the export folder would count under the empty name and make the
        // size check below fail.
        ++byVariant[path.parent_path().string()];
        // rfind from position 0 matches only a prefix. The prefix stops before the last digit of
        // the day, so 20270101 and 20270102 both pass while 20270110 does not.
        EXPECT_EQ(path.filename().string().rfind("events_2027010", 0), 0u) << name;
        EXPECT_FALSE(text.empty()) << name;
    }
    EXPECT_EQ(byVariant.size(), 2u);
    EXPECT_TRUE(byVariant.count("control") && byVariant.count("interval_60"));
    EXPECT_NE(whole.at("control/events_20270101.json"), whole.at("interval_60/events_20270101.json"));
}

TEST_F(AnalyticsExportTest, AKilledBatchResumedWritesTheExportOfAnUninterruptedOne) {
    const std::string out = Path("killed.db"), folder = Path("killed");
    {
        // One worker commits the devices more slowly, leaving time to kill the batch partway
        // through its eight.
        Child child({"batch", agents, "--out", out, "--jobs", "1", "--quiet", "--export-analytics", folder}, Path("child.out"),
                    Path("child.err"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        // CommittedNow gives -1 until the results file can be read, which also counts as below 3,
        // so the poll simply goes on. It stops early if the child ends or the deadline passes.
        while (CommittedNow(out) < 3 && child.Running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_TRUE(child.Running()) << "the batch ended before it could be killed";
        child.Kill();
        // Reaps the killed process, so it is gone before the folder is checked and the resumed run
        // opens the same results file.
        child.Wait();
    }
    // Nothing of the export is there until every device is in.
    EXPECT_FALSE(fs::exists(folder));
    // Resumes with three workers where the killed run had one, so the comparison also shows that
    // the worker count leaves no trace in the files.
    ASSERT_EQ(Program({"batch", agents, "--out", out, "--jobs", "3", "--quiet", "--resume", "--export-analytics", folder}), 0)
        << stderrText;
    EXPECT_TRUE(Files(folder) == whole);
}

TEST_F(AnalyticsExportTest, ShardsMergedWriteTheExportOfTheWholeStudy) {
    std::vector<std::string> merge = {"merge", Path("merged.db")};
    std::map<std::string, size_t> shardRows;  // day file -> rows over both shards
    for (int i = 0; i < 2; ++i) {
        const std::string shard = Path("s" + std::to_string(i) + ".db"), folder = Path("s" + std::to_string(i));
        ASSERT_EQ(Program({"batch", agents, "--out", shard, "--shard", std::to_string(i) + "/2", "--quiet", "--export-analytics",
                           folder}),
                  0)
            << stderrText;
        // A shard's own folder holds its devices' days, named after the shard.
        const std::string suffix = "_shard-" + std::to_string(i) + "-of-2.json";
        for (const auto& [name, text] : Files(folder)) {
            ASSERT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
            // Cutting the suffix maps "control/events_20270101_shard-0-of-2.json" to
            // "control/events_20270101.json", the key used in the reference. Rows are counted by
            // their newlines and added up over both shards.
            shardRows[name.substr(0, name.size() - suffix.size()) + ".json"] += std::count(text.begin(), text.end(), '\n');
        }
        merge.push_back(shard);
    }
    // No shard takes another's export for an earlier one of its own.
    EXPECT_EQ(Program({"batch", agents, "--out", Path("s1.db"), "--shard", "1/2", "--quiet", "--force", "--export-analytics",
                       Path("s0")}),
              2);
    // The merge below still reads s1.db, so this refusal has to come before --force replaces that
    // file.
    EXPECT_NE(stderrText.find("which is not part of an analytics export of this study and shard 1/2"), std::string::npos)
        << stderrText;
    merge.insert(merge.end(), {"--export-analytics", Path("merged")});
    ASSERT_EQ(Program(merge), 0) << stderrText;
    EXPECT_TRUE(Files(Path("merged")) == whole);
    for (const auto& [name, text] : whole) {
        // A day that neither shard wrote is created here with a count of 0 and fails against the
        // reference.
        EXPECT_EQ(shardRows[name], static_cast<size_t>(std::count(text.begin(), text.end(), '\n'))) << name;
    }
}

TEST_F(AnalyticsExportTest, AnExportThatCannotBeWholeIsRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(Program({"batch", agents, "--out", Path("plain.db"), "--quiet"}), 0) << stderrText;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Program({"batch", agents, "--out", Path("plain" + std::to_string(i) + ".db"), "--shard", std::to_string(i) + "/2",
                           "--quiet"}),
                  0);
    }
    // Write does not create folders, so this one must exist before the note goes into it.
    fs::create_directories(Path("strange"));
    Write("strange/notes.txt", "mine");
    Write("a_file", "");
    const struct {
        std::string why;
        std::vector<std::string> args;
        // Only the beginning is compared, so a message may go on after the text given here. The
        // device counts follow from the study: all 8 in plain.db, 4 in each of the two shards.
        std::string error;  // what standard error starts with
    } cases[] = {
        {"a folder holding other files", {"batch", agents, "--out", Path("new.db"), "--export-analytics", Path("strange")},
         "gamesim: --export-analytics: " + Path("strange") + " holds " + Path("strange/notes.txt") +
             ", which is not part of an analytics export of this study: give a new or empty folder\n"},
        {"a file", {"batch", agents, "--out", Path("new.db"), "--export-analytics", Path("a_file")},
         "gamesim: --export-analytics: " + Path("a_file") + " is not a folder\n"},
        {"a folder in a folder that is not there", {"batch", agents, "--out", Path("new.db"), "--export-analytics", Path("no/where")},
         "gamesim: --export-analytics: " + Path("no") + ": no such folder\n"},
        {"resuming devices played without it",
         {"batch", agents, "--out", Path("plain.db"), "--resume", "--export-analytics", Path("new")},
         "gamesim: " + Path("plain.db") + " holds 8 device(s) played without --export-analytics"},
        {"merging shards played without it",
         {"merge", Path("merged.db"), Path("plain0.db"), Path("plain1.db"), "--export-analytics", Path("new")},
         "gamesim: " + Path("plain0.db") + " holds 4 device(s) played without --export-analytics"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Program(c.args), 2);
        EXPECT_EQ(stderrText.substr(0, c.error.size()), c.error);
        // One newline in all means the refusal is the only thing printed to standard error.
        EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
        // Checked after each case, which also lets the cases reuse the same output names without
        // one affecting the next.
        EXPECT_FALSE(Exists("new.db") || Exists("new") || Exists("merged.db"));
    }
    EXPECT_EQ(Read(Path("strange/notes.txt")), "mine");
}

TEST_F(AnalyticsExportTest, AnEarlierExportInTheFolderIsReplacedWhole) {
    // The name fits the export's own pattern, so the folder is accepted rather than refused as in
    // the test above. If the file were left behind, the comparison below would find an extra key.
    Write("whole/control/events_20261231.json", "{}\n");  // a day the study does not play
    ASSERT_EQ(Program({"batch", agents, "--out", Path("whole.db"), "--force", "--quiet", "--export-analytics", Path("whole")}), 0)
        << stderrText;
    EXPECT_TRUE(Files(Path("whole")) == whole);
}

}  // namespace

}  // namespace gamesim::batch::testing
