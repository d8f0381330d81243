/*
 * Puts results files in the way of a batch and unsuitable shards before a merge, and checks that
 * both refuse with exit code 2 and touch nothing. The second study differs from the first in its
 * seed alone and keeps the name "small", so telling the two apart takes more than the name. Each
 * test ends with calls that must succeed or fail because of what the earlier ones left on disk, so
 * their order matters.
 */
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// A results file that is in the way is left exactly as it was, unless it holds this very
// study and the batch is told to go on or start over.
TEST_F(BatchTest, AResultsFileInTheWayIsRefusedWithTwoAndLeftAsItWas) {
    const std::string study = Write("small.json", kSmallStudy);
    std::string other = kSmallStudy;
    // 9 is the length of the text "seed": 3 with its quotes. Should the study's text no longer
    // hold it, find gives npos and replace throws, so the test cannot go on with two equal
    // studies.
    other.replace(other.find("\"seed\": 3"), 9, "\"seed\": 4");
    const std::string otherStudy = Write("other.json", other);
    ASSERT_EQ(Batch(study, Path("small.db")), 0) << stderrText;
    // A batch without a shard counts as shard 0/1, which is why the plain batch in the third case
    // below is refused over this file.
    ASSERT_EQ(Batch(study, Path("shard.db"), 2, "1/2"), 0) << stderrText;
    Write("notes.db", "my notes, not results");

    const struct {
        std::string study, out;
        std::string error;
    } cases[] = {
        {otherStudy, "small.db", Path("small.db") + " holds the results of another study (\"small\", "},
        {study, "small.db", Path("small.db") + " already holds results of this study: --resume goes on from them, --force starts over"},
        {study, "shard.db", Path("shard.db") + " holds shard 1/2 of this study, not 0/1"},
        {study, "notes.db", Path("notes.db") + ": not a results file of gamesim"},
    };
    for (const auto& c : cases) {
        // Taken anew for each case and compared as whole contents, so even a changed header in the
        // file would show.
        const std::string before = Read(Path(c.out));
        EXPECT_EQ(Batch(c.study, Path(c.out)), 2) << c.error;
        EXPECT_EQ(stderrText.rfind("gamesim: " + c.error, 0), 0u) << stderrText;
        EXPECT_EQ(Read(Path(c.out)), before) << c.out;
    }

    // --force starts this study over; another study's file it still refuses.
    BatchOptions force;
    force.studyPath = otherStudy;
    force.outPath = Path("small.db");
    force.force = true;
    force.quiet = true;
    EXPECT_EQ(Batch(force), 2);
    force.studyPath = study;
    // Same options as the refused call but for the study, so the study alone decides whether force
    // is accepted.
    EXPECT_EQ(Batch(force), 0) << stderrText;
    EXPECT_EQ(RowsOf(Path("small.db")).sessions.size(), 24u);
}

TEST_F(BatchTest, MergeRefusesOtherStudiesAndMissingRepeatedOrUnfinishedShardsAndWritesNothing) {
    const std::string study = Write("small.json", kSmallStudy);
    std::string other = kSmallStudy;
    other.replace(other.find("\"seed\": 3"), 9, "\"seed\": 4");
    const std::string otherStudy = Write("other.json", other);
    ASSERT_EQ(Batch(study, Path("a0.db"), 2, "0/2"), 0);
    ASSERT_EQ(Batch(study, Path("a1.db"), 2, "1/2"), 0);
    ASSERT_EQ(Batch(otherStudy, Path("b1.db"), 2, "1/2"), 0);
    ASSERT_EQ(Batch(study, Path("c1.db"), 2, "1/3"), 0);
    {
        // A shard that was stopped before its first device was in.
        std::string error;
        std::string text = Read(Path("a1.db"));
        auto done = results::ResultsFile::Open(Path("a1.db"), error);
        ASSERT_TRUE(done) << error;
        // Made with the Info of a1.db, so it passes for shard 1/2 of the same study and differs in
        // having no devices. The merge can then refuse it only as unfinished, with 0 of 3. Both
        // files are closed by the end of the block, before the merges read them.
        ASSERT_TRUE(results::ResultsFile::Create(Path("u1.db"), done->Info(), error)) << error;
    }

    const struct {
        std::vector<std::string> shards;
        std::string error;
    } cases[] = {
        {{"a0.db", "b1.db"}, Path("b1.db") + " holds another study (\"small\", "},
        {{"a0.db", "c1.db"}, Path("c1.db") + " is shard 1/3, but " + Path("a0.db") + " is one of 2 shards"},
        {{"a0.db", "a0.db"}, "shard 0/2 is given twice: " + Path("a0.db") + " and " + Path("a0.db")},
        {{"a1.db"}, "shard(s) 0/2 missing"},
        {{"a0.db", "u1.db"}, Path("u1.db") + ": shard 1/2 is not finished (0 of 3 devices)"},
        {{"a0.db", "missing.db"}, Path("missing.db") + ": no such results file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths;
        for (const auto& s : c.shards) paths.push_back(Path(s));
        EXPECT_EQ(Merge(Path("merged.db"), paths), 2) << c.error;
        EXPECT_EQ(stderrText.rfind("gamesim: " + c.error, 0), 0u) << stderrText;
        // All cases share one output path, so this has to hold after each of them: a file left by
        // one would get in the way of the next and of the good merge below.
        EXPECT_FALSE(Exists("merged.db"));
    }
    EXPECT_EQ(Merge(Path("merged.db"), {Path("a0.db"), Path("a1.db")}), 0) << stderrText;
    EXPECT_EQ(Merge(Path("merged.db"), {Path("a0.db"), Path("a1.db")}), 2) << "an existing merged file is not replaced";
}

}  // namespace gamesim::batch::testing
