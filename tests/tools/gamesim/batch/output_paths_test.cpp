/*
 * Runs a table of commands, each with one output option pointed at a path that cannot be written,
 * and compares the whole error text. The setup first makes valid inputs (two shards and a trace),
 * so that the output path is the only thing wrong in a case. Two small factories turn an option
 * setter into a runnable command for sessions and batches; the report and merge cases are written
 * out directly.
 */
#include <functional>

#include "gamesim/commands/report_command.h"
#include "gamesim/commands/run_command.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// Every file a command is to write is tried before it does any work: a folder given as a file,
// or a file in a folder that does not exist, stops it with one line and exit code 2 before a
// session is played, a store saved or a results file changed.
TEST_F(BatchTest, EveryOutputIsTriedBeforeAnySessionPlays) {
    const std::string study = Write("small.json", kSmallStudy);
    // The two shards are the inputs of the merge case, and the first is also the results file that
    // one report case reads.
    ASSERT_EQ(Batch(study, Path("a0.db"), 2, "0/2"), 0) << stderrText;
    ASSERT_EQ(Batch(study, Path("a1.db"), 2, "1/2"), 0) << stderrText;
    RunOptions session;
    session.storePath = Path("device.db");
    session.tracePath = Path("trace.jsonl");
    session.quiet = true;
    ASSERT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSession(session, o, e); }), 0) << stderrText;
    // The setup session saved this store. Unless it is removed, the check below that device.db
    // does not exist would fail for every case.
    std::filesystem::remove(session.storePath);
    const std::string trace = session.tracePath;

    const std::string folder = dir.string();
    const std::string nowhere = Path("nowhere");
    using Output = std::function<int(const std::string& path, std::FILE* out, std::FILE* err)>;
    // `set` is copied into the returned lambda because it is a parameter of this call and is gone
    // by the time the case runs; a reference to it would dangle. The other captures refer to
    // locals of the test, which outlive the table.
    const auto run = [&](void (*set)(RunOptions&, const std::string&)) -> Output {
        return [&, set](const std::string& path, std::FILE* out, std::FILE* err) {
            RunOptions options;
            options.storePath = Path("device.db");
            set(options, path);
            return RunSession(options, out, err);
        };
    };
    const auto batch = [&](void (*set)(BatchOptions&, const std::string&)) -> Output {
        return [&, set](const std::string& path, std::FILE* out, std::FILE* err) {
            BatchOptions options;
            options.studyPath = study;
            // A valid default that the setter, called last, may replace: the --out case overwrites
            // it, while the --html case keeps it and so shows that a bad page path also stops
            // out.db from being made.
            options.outPath = Path("out.db");
            options.jobs = 2;
            set(options, path);
            return RunBatch(options, out, err);
        };
    };
    const struct {
        std::string option;
        Output command;
    } cases[] = {
        {"--trace", run([](RunOptions& o, const std::string& p) { o.tracePath = p; })},
        {"--summary-json", run([](RunOptions& o, const std::string& p) { o.summaryJsonPath = p; })},
        {"--html", run([](RunOptions& o, const std::string& p) { o.htmlPath = p; })},
        {"--perfetto", run([](RunOptions& o, const std::string& p) { o.perfettoPath = p; })},
        {"--html", batch([](BatchOptions& o, const std::string& p) { o.htmlPath = p; })},
        {"--out", batch([](BatchOptions& o, const std::string& p) { o.outPath = p; })},
        {"--html", [&](const std::string& path, std::FILE* out, std::FILE* err) { return report::RunReport({trace, path, "", true}, out, err); }},
        {"--perfetto", [&](const std::string& path, std::FILE* out, std::FILE* err) { return report::RunReport({trace, "", path, true}, out, err); }},
        {"--html", [&](const std::string& path, std::FILE* out, std::FILE* err) { return report::RunReport({Path("a0.db"), path, "", true}, out, err); }},
        {"OUT", [&](const std::string& path, std::FILE* out, std::FILE* err) { return RunMerge(path, {Path("a0.db"), Path("a1.db")}, true, out, err); }},
    };
    for (const auto& c : cases) {
        // The two paths fail differently: the folder exists and is named itself, while for
        // nowhere/file the error names the missing parent, not the file.
        for (const auto& [path, error] : {std::pair{folder, folder + ": is a directory; " + c.option + " names the file to write"},
                                          std::pair{nowhere + "/file", nowhere + ": no such directory"}}) {
            SCOPED_TRACE(c.option + " " + path);
            EXPECT_EQ(Capture([&](std::FILE* out, std::FILE* err) { return c.command(path, out, err); }), 2);
            EXPECT_EQ(stderrText, "gamesim: " + error + "\n");
            EXPECT_EQ(stdoutText, "") << "nothing played or read";
            EXPECT_FALSE(Exists("device.db")) << "no session played";
            EXPECT_FALSE(Exists("out.db")) << "no study played";
        }
    }
}

}  // namespace gamesim::batch::testing
