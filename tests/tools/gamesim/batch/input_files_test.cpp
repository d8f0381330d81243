#include <sys/stat.h>

#include <functional>

#include <fmt/format.h>

#include "gamesim/commands/report_command.h"
#include "gamesim/commands/run_command.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// Every command reads its input files through one reader: a regular file of at most 16 MiB.
// A pipe (which would block), a device (which would never end), a folder or a file too large is
// one line naming it as what it is, exit code 2, and nothing is played or written.
TEST_F(BatchTest, EveryInputFileOfEveryCommandIsARegularFileOfAtMost16MiB) {
    const std::string fifo = Path("pipe.json");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = Path("large.json");
    std::ofstream(large) << "{}";
    std::filesystem::resize_file(large, 64 * 1024 * 1024);
    std::filesystem::create_directories(Path("folder"));
    const std::pair<std::string, const char*> inputs[] = {
        {fifo, "is a named pipe, not a {} (only regular files are read)"},
        {"/dev/zero", "is a character device, not a {} (only regular files are read)"},
        {Path("folder"), "is a directory, not a {} (only regular files are read)"},
        {large, "is larger than 16 MiB, too large for a {}"},
    };

    struct Command {
        std::string name;
        std::string what;  // the kind of file, as the error names it
        std::function<int(const std::string& path, std::FILE* out, std::FILE* err)> run;
        std::string before;  // what comes between "gamesim: " and the path
        std::string readAs = what;  // what a file too large is named (report reads one that is no SQLite file as a trace)
    };
    const std::string study = Path("study.json");
    const Command commands[] = {
        {"run", "scenario file",
         [&](const std::string& path, std::FILE* out, std::FILE* err) {
             RunOptions options;
             options.scenarioPath = path;
             options.storePath = Path("device.db");
             return RunSession(options, out, err);
         },
         ""},
        {"batch", "study file",
         [&](const std::string& path, std::FILE* out, std::FILE* err) {
             BatchOptions options;
             options.studyPath = path;
             options.outPath = Path("out.db");
             return RunBatch(options, out, err);
         },
         ""},
        {"batch, the study's scenario", "scenario file",
         [&](const std::string& path, std::FILE* out, std::FILE* err) {
             Write("study.json", R"({"name": "s", "devices": 2, "scenario": ")" + path + R"(", "variants": [{"name": "a"}]})");
             BatchOptions options;
             options.studyPath = study;
             options.outPath = Path("out.db");
             return RunBatch(options, out, err);
         },
         study + ": scenario: "},
        {"report", "trace or results file",
         [&](const std::string& path, std::FILE* out, std::FILE* err) {
             return report::RunReport({path, Path("page.html"), "", true}, out, err);
         },
         "", "trace"},
        {"summary", "results file", [&](const std::string& path, std::FILE* out, std::FILE* err) { return RunSummary(path, false, out, err); },
         ""},
    };
    for (const Command& command : commands) {
        for (const auto& [path, kind] : inputs) {
            // Only SQLite reads a results file, a page at a time: its size is no reason to refuse it.
            if (command.what == "results file" && path == large) continue;
            SCOPED_TRACE(command.name + " " + path);
            EXPECT_EQ(Capture([&](std::FILE* out, std::FILE* err) { return command.run(path, out, err); }), 2);
            EXPECT_EQ(stderrText, "gamesim: " + command.before + path + ": " + fmt::format(fmt::runtime(kind), path == large ? command.readAs : command.what) + "\n");
            EXPECT_TRUE(stdoutText.empty()) << stdoutText;
            EXPECT_FALSE(Exists("out.db"));
            EXPECT_FALSE(Exists("device.db"));
            EXPECT_FALSE(Exists("page.html"));
        }
    }
}

}  // namespace gamesim::batch::testing
