#include <sqlite3.h>

#include <functional>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

// Runs `sql` on the file as another program would.
void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

}  // namespace

// What a batch cut short while it made its file may have left: an empty file, or (before the
// file was made in one go) one with the results file's id and nothing else. Neither holds
// anything to lose: --resume and --force make it anew, a plain batch says so.
TEST_F(BatchTest, AResultsFileWhoseMakingWasCutShortIsMadeAnewByResumeOrForce) {
    const std::string study = Write("small.json", kSmallStudy);
    ASSERT_EQ(Batch(study, Path("whole.db")), 0) << stderrText;
    const Rows whole = RowsOf(Path("whole.db"));
    const std::string out = Path("out.db");
    const struct {
        std::string left;
        std::function<void()> make;
    } cases[] = {
        {"an empty file", [&] { Write("out.db", ""); }},
        {"only the file's id", [&] { Sql(out, "PRAGMA application_id = 1196642899"); }},
        {"the id and the tables, no study", [&] {
             Sql(out, "PRAGMA application_id = 1196642899; CREATE TABLE study (name TEXT); CREATE TABLE devices (device INTEGER)");
         }},
    };
    for (const auto& c : cases) {
        for (const char* flag : {"", "--resume", "--force"}) {
            SCOPED_TRACE(c.left + (*flag ? std::string(", ") + flag : ""));
            for (const char* suffix : {"", ".new"}) std::filesystem::remove(out + suffix);
            c.make();
            Write("out.db.new", "what a making cut short left beside it");
            const std::string before = Read(out);
            BatchOptions options;
            options.studyPath = study;
            options.outPath = out;
            options.jobs = 2;
            options.quiet = true;
            options.resume = std::string(flag) == "--resume";
            options.force = std::string(flag) == "--force";
            if (!*flag) {
                EXPECT_EQ(Batch(options), 2);
                EXPECT_EQ(stderrText, "gamesim: " + out +
                                          " holds no study (a results file whose making was cut short, or an empty file): --resume or "
                                          "--force makes it anew; nothing was written\n");
                EXPECT_EQ(Read(out), before);
                continue;
            }
            ASSERT_EQ(Batch(options), 0) << stderrText;
            EXPECT_TRUE(RowsOf(out) == whole);
            EXPECT_FALSE(Exists("out.db.new"));
        }
    }
}

// Rows of two program versions are two experiments: shards of two versions are not merged,
// and a partial file of another version is not gone on with, each refusal naming both.
TEST_F(BatchTest, ShardsAndPartialFilesOfAnotherProgramVersionAreRefused) {
    const std::string study = Write("small.json", kSmallStudy);
    ASSERT_EQ(Batch(study, Path("s0.db"), 2, "0/2"), 0) << stderrText;
    ASSERT_EQ(Batch(study, Path("s1.db"), 2, "1/2"), 0) << stderrText;
    const std::string version = results::ProgramVersion();
    Sql(Path("s1.db"), "UPDATE study SET version = 'gamesim 0123456789ab'");
    EXPECT_EQ(Merge(Path("merged.db"), {Path("s0.db"), Path("s1.db")}), 2);
    EXPECT_EQ(stderrText, "gamesim: " + Path("s1.db") + " holds rows of gamesim 0123456789ab, but " + Path("s0.db") + " of " + version +
                              ": shards of two versions do not merge; nothing was written\n");
    EXPECT_FALSE(Exists("merged.db"));

    Sql(Path("s0.db"), "UPDATE study SET version = 'gamesim 0123456789ab'; DELETE FROM devices WHERE device = 4; "
                       "DELETE FROM sessions WHERE device = 4; DELETE FROM placements WHERE device = 4");
    BatchOptions options;
    options.studyPath = study;
    options.outPath = Path("s0.db");
    options.shard = "0/2";
    options.quiet = true;
    options.resume = true;
    const std::string before = Read(Path("s0.db"));
    EXPECT_EQ(Batch(options), 2);
    EXPECT_EQ(stderrText, "gamesim: " + Path("s0.db") + " holds rows of gamesim 0123456789ab, and this is " + version +
                              ": --resume would mix two versions (--force starts over); nothing was written\n");
    EXPECT_EQ(Read(Path("s0.db")), before);
    options.resume = false;
    options.force = true;
    EXPECT_EQ(Batch(options), 0) << stderrText;
}

// The program writes its study's texts as UTF-8: other bytes there are damage, refused in one
// line by every reader, rather than stopping the JSON summary that would carry them.
TEST_F(BatchTest, AStudyRowWhoseTextIsNotUtf8IsRefusedAsDamaged) {
    const std::string study = Write("small.json", kSmallStudy);
    ASSERT_EQ(Batch(study, Path("r.db"), 2), 0) << stderrText;
    Sql(Path("r.db"), "UPDATE study SET version = CAST(X'67616db973696d' AS TEXT)");
    std::string error;
    EXPECT_FALSE(results::ResultsFile::Open(Path("r.db"), error));
    EXPECT_NE(error.find("its study's text is not UTF-8"), std::string::npos) << error;
}

// A commit that fails says why, in SQLite's words, and the batch stops with what was committed.
TEST_F(BatchTest, AFailedCommitSaysWhy) {
    const std::string study = Write("small.json", kSmallStudy);
    ASSERT_EQ(Batch(study, Path("r.db")), 0) << stderrText;
    std::string error;
    auto file = results::ResultsFile::Open(Path("r.db"), error, /*readOnly=*/false);
    ASSERT_TRUE(file) << error;
    auto devices = file->Devices(error);
    ASSERT_TRUE(devices) << error;
    EXPECT_FALSE(file->Commit(devices->front(), error));
    EXPECT_EQ(error, Path("r.db") + ": writing device 0 failed: UNIQUE constraint failed: sessions.variant, sessions.device, sessions.session");
    file.reset();

    // A file whose every write of device 3's sessions fails, as a full disk would.
    Sql(Path("r.db"), "DELETE FROM devices WHERE device >= 3; DELETE FROM sessions WHERE device >= 3; DELETE FROM placements WHERE device >= 3; "
                      "CREATE TRIGGER full BEFORE INSERT ON sessions WHEN NEW.device = 3 BEGIN SELECT RAISE(ABORT, 'no room left'); END");
    BatchOptions options;
    options.studyPath = study;
    options.outPath = Path("r.db");
    options.jobs = 1;
    options.quiet = true;
    options.resume = true;
    EXPECT_EQ(Batch(options), 1);
    EXPECT_EQ(stderrText, "gamesim: the batch stopped: " + Path("r.db") + ": writing device 3 failed: no room left\n"
                          "gamesim: 3 devices are committed in " + Path("r.db") + "; run again with --resume to go on\n");
}

}  // namespace gamesim::batch::testing
