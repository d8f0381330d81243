/*
 * Gives wrong command lines of batch, merge, summary, report and replay to Program and checks the
 * one line that comes back. The study file itself is valid and out.db is never made, so a refusal
 * can only be about the arguments, and it has to come before a command looks for its files.
 */
#include <algorithm>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// A usage error of a study command is one line on standard error, exit code 2, and nothing is
// played or written.
TEST_F(BatchTest, EveryUsageErrorOfTheStudyCommandsIsOneLineAndExitCodeTwo) {
    const std::string study = Write("small.json", kSmallStudy);
    const std::string out = Path("out.db");
    // The --jobs cases sit on both sides of the range: 0 and 1025 are its nearest neighbours,
    // while 99999999999 does not fit in 32 bits and must not wrap round into the range.
    const struct {
        std::vector<std::string> args;
        std::string error;  // the whole line, or its start when it ends in "..."
    } cases[] = {
        {{"batch", study, "--out", out, "--jobs", "0"}, "--jobs: expected a whole number from 1 to 1024, got \"0\""},
        {{"batch", study, "--out", out, "--jobs", "-3"}, "--jobs: expected a whole number from 1 to 1024, got \"-3\""},
        {{"batch", study, "--out", out, "--jobs", "99999999999"}, "--jobs: expected a whole number from 1 to 1024, got \"99999999999\""},
        {{"batch", study, "--out", out, "--jobs", "1025"}, "--jobs: expected a whole number from 1 to 1024, got \"1025\""},
        {{"batch", study, "--out", out, "--jobs", "2.5"}, "--jobs: expected a whole number from 1 to 1024, got \"2.5\""},
        {{"batch", study, "--out", out, "--jobs", "2", "--jobs", "3"}, "--jobs: ..."},
        {{"batch", study, "--out", out, "--resume", "--force"}, "--resume and --force: give one of them ..."},
        {{"batch", study, "--out", out, "--colour"}, "The following argument was not expected: --colour"},
        {{"batch"}, "study is required"},
        {{"merge", out}, "merge: give the shard files to merge after OUT"},
        {{"merge"}, "out is required"},
        {{"summary"}, "results is required"},
        {{"report"}, "file is required"},
        {{"replay", out, "--device", "-1", "--variant", "a"}, "--device: expected a whole number from 0 to 2147483647, got \"-1\""},
        {{"replay", out, "--device", "0", "--variant", "a", "--session", "0"},
         "--session: expected a whole number from 1 to 2147483647, got \"0\""},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += " " + arg;
        SCOPED_TRACE(command);
        EXPECT_EQ(Program(c.args), 2);
        // Counted on its own because the cases ending in "..." compare only the start of the text
        // and would miss a second line.
        EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
        const bool start = c.error.ends_with("...");
        // "--jobs: ..." becomes the prefix "gamesim: --jobs: ", while an error without the dots
        // gets a newline and must equal the whole output.
        const std::string line = "gamesim: " + (start ? c.error.substr(0, c.error.size() - 3) : c.error + "\n");
        EXPECT_EQ(start ? stderrText.substr(0, line.size()) : stderrText, line);
        EXPECT_EQ(stdoutText, "");
        EXPECT_FALSE(Exists("out.db"));
    }
}

}  // namespace gamesim::batch::testing
