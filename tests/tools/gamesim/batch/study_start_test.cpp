#include <unistd.h>

#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

// Runs `body` with `dir` as the current directory, and goes back to where it was.
template <class Body>
void In(const std::string& dir, Body body) {
    const auto before = std::filesystem::current_path();
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(before);
}

}  // namespace

// Without --out a study's results go to the current directory, not beside the study (the
// shipped studies lie inside the checkout); the start line says in words what is played.
TEST_F(BatchTest, ResultsGoToTheCurrentDirectoryAndTheStartLineSaysWhatEachDevicePlays) {
    std::filesystem::create_directories(Path("studies"));
    const struct {
        std::string file, text, out, line;
    } cases[] = {
        {"studies/small.json", kSmallStudy, "small.db",
         "gamesim: 6 devices to play (0 already in small.db), 2 variants, up to 2 app starts each, on 2 worker processes\n"},
        {"studies/agents.json", kAgentStudy, "agents.db",
         "gamesim: 8 devices to play (0 already in agents.db), 2 variants, app starts for up to 0.02 days each, until the "
         "player leaves for good, on 2 worker processes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        BatchOptions options;
        options.studyPath = Write(c.file, c.text);
        options.jobs = 2;
        int code = -1;
        In(Path("here"), [&] { code = Batch(options); });
        EXPECT_EQ(code, 0) << stderrText;
        EXPECT_TRUE(Exists("here/" + c.out));
        EXPECT_FALSE(Exists("studies/" + c.out));
        EXPECT_EQ(stderrText.substr(0, stderrText.find('\n') + 1), c.line);
        EXPECT_NE(stderrText.find("gamesim: results in " + c.out + "\n"), std::string::npos) << stderrText;
    }

    // A shard's file has a name of its own, in the current directory too.
    BatchOptions shard;
    shard.studyPath = Path("studies/small.json");
    shard.jobs = 1;
    shard.shard = "1/3";
    shard.quiet = true;
    int code = -1;
    In(Path("here"), [&] { code = Batch(shard); });
    EXPECT_EQ(code, 0) << stderrText;
    EXPECT_TRUE(Exists("here/small.shard-1-of-3.db"));
}

}  // namespace gamesim::batch::testing
