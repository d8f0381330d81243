#include <chrono>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Polls `condition` (every `pause`) while the child runs; false when it ended first.
bool WaitFor(const std::function<bool()>& condition, Child& child, std::chrono::microseconds pause = std::chrono::microseconds(200)) {
    // Long enough for a sanitizer build on a busy machine.
    const auto deadline = Clock::now() + std::chrono::seconds(100);
    while (!condition()) {
        if (Clock::now() > deadline || !child.Running()) return false;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return true;
}

// A journal that SQLite must roll back before the file can be read: it has been made whole
// (its header written over the zeros it starts with) and the file is being written.
bool HotJournal(const std::string& path) {
    std::ifstream in(path + "-journal", std::ios::binary);
    char first = 0;
    return in.get(first) && first != 0;
}

// Kills the child inside the commit whose journal is being looked for: once the journal is
// there, after a moment of at most two milliseconds drawn from `random`, so that a good share
// of kills land once the journal is whole and the file is being written. `atOnce`: as soon as
// the journal is whole, for a machine whose commits are too short for the drawn moments to
// hit (a sanitizer build under load can miss forty times).
void KillInTheCommit(Child& child, const std::string& results, std::mt19937& random, bool atOnce) {
    const std::string journal = results + "-journal";
    if (atOnce) {
        WaitFor([&] { return HotJournal(results); }, child, std::chrono::microseconds(0));
    } else {
        WaitFor([&] { return std::filesystem::exists(journal); }, child, std::chrono::microseconds(0));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
    child.Kill();
    child.Wait();
}

}  // namespace

class KilledBatchTest : public BatchTest {
protected:
    void SetUp() override {
        std::string text = kSmallStudy;
        text.replace(text.find("\"devices\": 6"), 12, "\"devices\": 12");
        study = Write("small.json", text);
        ASSERT_EQ(Program({"batch", study, "--out", Path("whole.db"), "--jobs", "4", "--quiet"}), 0) << stderrText;
        wholeSummary = stdoutText;
        whole = RowsOf(Path("whole.db"));
        ASSERT_EQ(whole.sessions.size(), 48u);
    }

    std::vector<std::string> BatchArgs(const std::string& out, int jobs) const {
        return {"batch", study, "--out", out, "--jobs", std::to_string(jobs), "--quiet"};
    }

    // What is left after a kill reads as what was committed, and goes on to the whole study:
    // `summary` reads it (rolling back the commit cut short, changing nothing else), then
    // `--resume` plays the rest, and the rows and summary are those of an uninterrupted run.
    void ExpectItResumes(const std::string& out, int jobs) {
        std::error_code ec;
        if (std::filesystem::exists(out, ec)) {
            EXPECT_EQ(Program({"summary", out}), 0) << stderrText;
        } else {
            EXPECT_EQ(Program({"summary", out}), 2);
            EXPECT_EQ(stderrText, "gamesim: " + out + ": no such results file\n");
        }
        std::vector<std::string> resume = BatchArgs(out, jobs);
        resume.push_back("--resume");
        ASSERT_EQ(Program(resume), 0) << stderrText;
        EXPECT_EQ(stdoutText, wholeSummary);
        EXPECT_TRUE(RowsOf(out) == whole);
    }

    // Starts the batch, waits until `committed` devices are in and kills it inside its next
    // commit, again until a kill leaves the commit cut short with its journal hot. Then `summary`
    // reads the file: it rolls the commit back, and says what was in before it.
    ::testing::AssertionResult KillInACommit(const std::string& out, int jobs, int committed) {
        std::mt19937 random(static_cast<unsigned>(jobs * 100 + committed));
        for (int attempt = 0; attempt < 40; ++attempt) {
            for (const char* suffix : {"", "-journal", ".new"}) std::filesystem::remove(out + suffix);
            Child child(BatchArgs(out, jobs), Path("child.out"), Path("child.err"));
            if (!WaitFor([&] { return CommittedNow(out) >= committed; }, child)) {
                return ::testing::AssertionFailure() << "the batch never had " << committed << " devices in: " << Read(Path("child.err"));
            }
            KillInTheCommit(child, out, random, attempt >= 20);
            if (!HotJournal(out)) continue;
            if (Program({"summary", out}) != 0) return ::testing::AssertionFailure() << stderrText;
            if (std::filesystem::exists(out + "-journal")) return ::testing::AssertionFailure() << "the journal was not rolled back";
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no kill of 40 landed inside a commit";
    }

    std::string study;
    std::string wholeSummary;
    Rows whole;
};

// kill -9 while the results file is made, before the first commit, during the first, in the
// middle and during the last: every time the file reads and the batch goes on from it.
TEST_F(KilledBatchTest, ABatchKilledAtAnyPointResumesToTheRowsOfAnUninterruptedRun) {
    const struct {
        std::string name;
        int jobs;
        int committed;  // devices in when the next commit is cut
    } cuts[] = {{"first", 4, 0}, {"middle", 4, 6}, {"last", 1, 11}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE("killed during the " + cut.name + " commit");
        const std::string out = Path(cut.name + ".db");
        ASSERT_TRUE(KillInACommit(out, cut.jobs, cut.committed));
        const std::string notFinished = "(the batch is not finished: ";
        ASSERT_EQ(stdoutText.rfind(notFinished, 0), 0u) << stdoutText;
        const int in = std::stoi(stdoutText.substr(notFinished.size()));
        EXPECT_GE(in, cut.committed);
        EXPECT_LT(in, 12);
        ExpectItResumes(out, 3);
    }

    // Before anything is in: as soon as the file is there, or before it is.
    for (const bool fileThere : {true, false}) {
        SCOPED_TRACE(fileThere ? "killed once the file was there" : "killed as it started");
        const std::string out = Path(fileThere ? "made.db" : "started.db");
        Child child(BatchArgs(out, 2), Path("child.out"), Path("child.err"));
        if (fileThere) {
            ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }, child));
        }
        child.Kill();
        child.Wait();
        ExpectItResumes(out, 2);
    }
}

// The same at moments drawn at random over a whole run, many times: only the default build,
// where a run is quick.
TEST_F(KilledBatchTest, ABatchKilledAtRandomMomentsAlwaysResumes) {
    if (kSanitized) GTEST_SKIP() << "many whole runs: left to the default build";
    const auto start = Clock::now();
    ASSERT_EQ(Program(BatchArgs(Path("timed.db"), 4)), 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::mt19937 random(25);
    for (int trial = 0; trial < 16; ++trial) {
        const std::string out = Path("random" + std::to_string(trial) + ".db");
        const auto after = std::chrono::microseconds(random() % runTime.count());
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(after.count()) + " us");
        {
            Child child(BatchArgs(out, 4), Path("child.out"), Path("child.err"));
            std::this_thread::sleep_for(after);
            child.Kill();
            child.Wait();
        }
        ExpectItResumes(out, 4);
    }
}

// A merge killed at any point leaves no merged file, or a whole one; the same merge run again
// gives the rows of the unsharded run.
TEST_F(KilledBatchTest, AMergeKilledAtAnyPointLeavesNoHalfFileAndRunsAgain) {
    const std::vector<std::string> shards = {Path("s0.db"), Path("s1.db")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Program({"batch", study, "--out", shards[i], "--shard", std::to_string(i) + "/2", "--quiet"}), 0) << stderrText;
    }
    const auto mergeArgs = [&](const std::string& out) {
        std::vector<std::string> args = {"merge", "--force", out};
        args.insert(args.end(), shards.begin(), shards.end());
        return args;
    };
    const auto expectMergesAgain = [&](const std::string& out) {
        std::error_code ec;
        if (std::filesystem::exists(out, ec)) {
            EXPECT_TRUE(RowsOf(out) == whole) << "a merged file is whole";
        }
        ASSERT_EQ(Program(mergeArgs(out)), 0) << stderrText;
        EXPECT_EQ(stdoutText, wholeSummary);
        EXPECT_TRUE(RowsOf(out) == whole);
    };

    {
        SCOPED_TRACE("killed during its commit");
        const std::string out = Path("merged.db");
        std::mt19937 random(27);
        bool cut = false;
        for (int attempt = 0; attempt < 40 && !cut; ++attempt) {
            for (const char* suffix : {"", ".partial", ".partial-journal"}) std::filesystem::remove(out + suffix);
            Child child(mergeArgs(out), Path("child.out"), Path("child.err"));
            KillInTheCommit(child, out + ".partial", random, attempt >= 20);
            cut = HotJournal(out + ".partial");
        }
        // Where a kill lands is a matter of timing; a sanitizer's slower commit can let every
        // try miss it, which proves nothing either way.
        if (!cut && kSanitized) GTEST_SKIP() << "no kill of 40 landed inside the merge's commit under this build's timing";
        ASSERT_TRUE(cut) << "no kill of 40 landed inside the merge's commit";
        EXPECT_FALSE(std::filesystem::exists(out));
        expectMergesAgain(out);
    }

    if (kSanitized) return;  // the random moments: only the default build
    const auto start = Clock::now();
    ASSERT_EQ(Program(mergeArgs(Path("timed.db"))), 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    std::mt19937 random(26);
    for (int trial = 0; trial < 16; ++trial) {
        const std::string out = Path("random" + std::to_string(trial) + ".db");
        const auto after = std::chrono::microseconds(random() % runTime.count());
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(after.count()) + " us");
        {
            Child child(mergeArgs(out), Path("child.out"), Path("child.err"));
            std::this_thread::sleep_for(after);
            child.Kill();
            child.Wait();
        }
        expectMergesAgain(out);
    }
}

}  // namespace gamesim::batch::testing
