/*
 * Checks how the gamesim command line starts, refuses and reports a run. Most tests fill a
 * RunOptions and call RunSession in this process, with its output captured; the usage and help
 * tests run the built binary through the shell instead, because arguments are parsed before a
 * session exists. Each test works in a scratch directory of its own, where the store carries state
 * such as the session number from one run to the next. The exit codes seen here are 0 for a
 * finished run, 1 for a breached check under strict and 2 for a run that was refused.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "gamesim/commands/run_command.h"
#include "platform/engine/device.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "sim/trace/valid_utf8.h"
#include "support/read_and_close.h"

namespace fs = std::filesystem;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    // The process id and the test name together keep tests that run at the same time apart. What
    // an earlier process with the same id left behind is cleared first, since an old store would
    // change the session number.
    CommandLineTest() : dir(fs::temp_directory_path() / ("gamesim_cli_" + std::to_string(::getpid()) + "_" + Name())) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~CommandLineTest() override { fs::remove_all(dir); }

    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    // The stream is a temporary, so the text is flushed and the file closed before the path is
    // returned. An existing file of that name is replaced.
    std::string Write(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs with output captured; returns the exit code.
    int Run(gamesim::RunOptions options) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = gamesim::RunSession(options, out, err);
        stdoutText = ReadAndClose(out);
        stderrText = ReadAndClose(err);
        return code;
    }

    fs::path dir;
    // Replaced by each Run, so they hold the output of the last one only.
    std::string stdoutText, stderrText;
};

}  // namespace

TEST_F(CommandLineTest, AWrongScenarioFieldStopsTheRunWithCodeTwoAndTouchesNoStore) {
    gamesim::RunOptions options;
    options.scenarioPath = Write("bad.json", R"({"duration": -5})");
    options.storePath = (dir / "device.db").string();
    EXPECT_EQ(Run(options), 2);
    EXPECT_EQ(stderrText, "gamesim: " + options.scenarioPath + ": duration: expected a number from 0 to 10000000, got -5\n");
    EXPECT_TRUE(stdoutText.empty());
    // A missing store file shows that the scenario was refused before any store was made.
    EXPECT_FALSE(fs::exists(options.storePath));
}

TEST_F(CommandLineTest, AStoreThatIsNotOursStopsTheRunAndIsLeftAsItWas) {
    gamesim::RunOptions options;
    options.storePath = Write("notes.db", "these are my notes, not a store");
    EXPECT_EQ(Run(options), 2);
    EXPECT_NE(stderrText.find(options.storePath), std::string::npos) << stderrText;
    EXPECT_EQ(Read(options.storePath), "these are my notes, not a store");
}

TEST_F(CommandLineTest, TwoRunsOnOneStoreArePlayedAsSessionsOneAndTwoAndFreshStartsOver) {
    gamesim::RunOptions options;
    options.storePath = (dir / "device.db").string();
    options.quiet = true;
    options.tracePath = (dir / "trace.jsonl").string();
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stdoutText.find("session 1 =="), std::string::npos) << stdoutText;
    EXPECT_EQ(stdoutText.find("   0.000 g"), std::string::npos) << "--quiet prints no timeline";
    // Kept now because the later runs write to the same path. The comparison at the end holds only
    // while the trace carries no clock time or other value that changes between runs.
    const std::string firstTrace = Read(options.tracePath);
    EXPECT_NE(firstTrace.find("\"kind\":\"store\""), std::string::npos);
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stdoutText.find("session 2 =="), std::string::npos) << stdoutText;
    options.fresh = true;
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stdoutText.find("session 1 =="), std::string::npos) << stdoutText;
    EXPECT_EQ(Read(options.tracePath), firstTrace) << "a fresh device plays the first session again, byte for byte";
}

TEST_F(CommandLineTest, ABreachEndsTheRunWithCodeOneOnlyUnderStrict) {
    gamesim::RunOptions options;
    options.storePath = (dir / "device.db").string();
    options.quiet = true;
    ASSERT_EQ(Run(options), 0) << "a first run makes the store";
    // While another writer holds the store every save fails, with an error line.
    struct Case {
        const char* scenario;
        bool strict;
        int code;
        // Whether a check is expected to fail, kept apart from the code: in the first case a check
        // fails and the run still returns 0.
        bool breach;
    };
    const Case cases[] = {
        {R"({"duration": 20})", false, 0, true},
        {R"({"duration": 20})", true, 1, true},
        {R"({"duration": 20, "expect_errors": true})", true, 0, false},
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.storePath.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once but still lets others read, so a run can
    // open the store and load from it while none of its saves gets through. The transaction stays
    // open for all the cases.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.strict ? " --strict" : ""));
        options.scenarioPath = Write("scenario.json", c.scenario);
        options.strict = c.strict;
        EXPECT_EQ(Run(options), c.code) << stderrText;
        // The left side is true when the line is missing, which is what a breach looks like. The
        // number of checks is part of the text, so adding a check to the run means changing it
        // here and below.
        EXPECT_EQ(stdoutText.find("checks: all 8 passed") == std::string::npos, c.breach) << stdoutText;
        if (c.breach) {
            EXPECT_NE(stdoutText.find("  - no_error_lines: error logged: Saving the key-value store failed: "), std::string::npos)
                << stdoutText;
        }
    }
    // Closing the connection rolls back its open transaction and so gives up the lock.
    sqlite3_close_v2(other);
    options.scenarioPath = Write("scenario.json", R"({"duration": 20})");
    EXPECT_EQ(Run(options), 0) << "once the store is free again, a strict run passes";
    EXPECT_NE(stdoutText.find("checks: all 8 passed"), std::string::npos) << stdoutText;
}

// The program itself, for what happens before a session: its arguments, and what escapes main.
TEST_F(CommandLineTest, UsageErrorsAreOneLineExitWithCodeTwoAndRunNothing) {
    const std::string store = (dir / "device.db").string();
    struct Case {
        std::string args;
        int code;
        std::string stderrPart;
    };
    // Some values sit at the edges: 18446744073709551616 is 2 to the 64th, one past the largest
    // seed, and 300 nines still fit a double, so it is the range that refuses them. The message
    // cuts such a long value short.
    const Case cases[] = {
        {"run --duration 1e12", 2, "--duration: expected a number of seconds from 0 to 10000000, got \"1e12\""},
        {"run --duration nan", 2, "got \"nan\""},
        {"run --duration inf", 2, "got \"inf\""},
        {"run --duration -1", 2, "got \"-1\""},
        {"run --duration " + std::string(300, '9'), 2, "got \"9999999999999999999999999999999999999999...\""},
        {"run --seed -1", 2, "--seed: expected a whole number from 0 to 18446744073709551615, got \"-1\""},
        {"run --seed 18446744073709551616", 2, "--seed: expected a whole number"},
        {"run --seed 1.5", 2, "--seed: expected a whole number"},
        {"run --seed", 2, "--seed"},
        {"run --colour", 2, "--colour"},
        {"run --java x", 2, "--java: expected stand-in or jvm, got \"x\""},
        {"walk", 2, "subcommand"},
        {"", 2, "subcommand"},
    };
    for (const Case& c : cases) {
        // Every command gets the same --store, so a run that started in spite of its arguments
        // would leave a file at a known path for the last check in the loop.
        const std::string command = std::string(GAMESIM_BINARY) + " " + c.args + " --store " + store + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args;
        const std::string err = Read((dir / "err").string());
        EXPECT_NE(err.find(c.stderrPart), std::string::npos) << c.args << ": " << err;
        EXPECT_EQ(err.rfind("gamesim: ", 0), 0u) << c.args << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.args << ": one line: " << err;
        EXPECT_FALSE(fs::exists(store)) << c.args;
    }
    const std::string version = std::string(GAMESIM_BINARY) + " --version >" + (dir / "out").string();
    const int status = std::system(version.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read((dir / "out").string()).rfind("gamesim ", 0), 0u) << Read((dir / "out").string());
}

// The help of the program and of each command lists every option with what it takes and what
// it is when not given, in words; none shows the parser's own names for types and choices.
TEST_F(CommandLineTest, EveryOptionsHelpSaysItsRangeAndDefaultInWords) {
    auto help = [&](const std::string& command, int& code) {
        const std::string line = std::string(GAMESIM_BINARY) + " " + command + " --help >" + (dir / "out").string() + " 2>&1";
        const int status = std::system(line.c_str());
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return Read((dir / "out").string());
    };
    // The commands, as the program's own help lists them, so that a new one is held to this too.
    int code = -1;
    const std::string top = help("", code);
    EXPECT_EQ(code, 0);
    std::vector<std::string> commands = {""};
    {
        std::istringstream lines(top);
        bool inList = false;
        for (std::string text; std::getline(lines, text);) {
            // Names start after two spaces and end at the next one: if the name is run, the space
            // after it is found at 5, and 5 - 2 gives its three letters. A blank line ends the
            // list.
            if (text == "Subcommands:") inList = true;
            else if (text.empty()) inList = false;
            else if (inList) commands.push_back(text.substr(2, text.find(' ', 2) - 2));
        }
    }
    // Guards the parsing above: were the list not found, the loop would test the program's own
    // help and nothing else.
    EXPECT_GE(commands.size(), 7u) << top;
    for (const std::string& command : commands) {
        SCOPED_TRACE("gamesim " + command + " --help");
        const std::string text = help(command, code);
        EXPECT_EQ(code, 0) << text;
        // The tuner's driver prints its own help.
        if (text.find("Usage: gamesim " + command) == std::string::npos) continue;
        // An entry whose name is long has its description on the next line, indented.
        std::vector<std::string> entryLines;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Twenty spaces mark a continuation, which is joined to its entry so that a default
            // told on a later line still counts for the option.
            if (line.rfind(std::string(20, ' '), 0) == 0 && !entryLines.empty()) entryLines.back() += line;
            else entryLines.push_back(line);
        }
        bool inList = false;
        int entries = 0;
        for (const std::string& entry : entryLines) {
            if (entry == "Options:" || entry == "Positionals:") {
                inList = true;
                continue;
            }
            if (entry.empty()) inList = false;
            if (!inList || entry.rfind("  -h,--help", 0) == 0 || entry.rfind("  --version", 0) == 0) continue;
            ++entries;
            const bool told = entry.find("default: ") != std::string::npos || entry.find("; required") != std::string::npos;
            EXPECT_TRUE(told) << "no default or requirement said: " << entry;
            // These are searched for anywhere in the entry, so a description may not use them in
            // its own wording either; even a word in capitals that contains INT would be caught.
            for (const char* internal : {"{", "->", "TEXT", "UINT", "INT", "FLOAT", "ENUM", "=", ":N"}) {
                EXPECT_EQ(entry.find(internal), std::string::npos) << internal << " in: " << entry;
            }
        }
        // Each command must show at least one entry and the program itself none beyond help and
        // version, so a changed heading cannot make the loop pass with nothing checked.
        EXPECT_EQ(entries > 0, !command.empty()) << text;
    }
}

TEST_F(CommandLineTest, ADamagedStoreIsRefusedUntouchedAndFreshStartsItOver) {
    gamesim::RunOptions options;
    options.storePath = (dir / "device.db").string();
    options.quiet = true;
    ASSERT_EQ(Run(options), 0) << stderrText;
    std::string bytes = Read(options.storePath);
    ASSERT_GE(bytes.size(), 2 * 4096u);
    // The first page stays whole, so the file still carries SQLite's header, unlike a plain text
    // file. The flipped bits turn a table leaf, 0x0d, into 0x57, which is no page kind SQLite
    // knows.
    bytes[4096] = static_cast<char>(bytes[4096] ^ 0x5a);  // the kind of the second page's b-tree
    std::ofstream(options.storePath, std::ios::binary | std::ios::trunc) << bytes;

    EXPECT_EQ(Run(options), 2);
    EXPECT_TRUE(stdoutText.empty()) << stdoutText;
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    EXPECT_NE(stderrText.find("'" + options.storePath + "' is damaged"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("--fresh starts the device over"), std::string::npos) << stderrText;
    EXPECT_EQ(Read(options.storePath), bytes) << "nothing overwritten";

    options.fresh = true;
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stderrText.find("was damaged; it has been started over empty"), std::string::npos) << stderrText;
    EXPECT_NE(stdoutText.find("session 1 =="), std::string::npos) << stdoutText;
}

TEST_F(CommandLineTest, StoredTextThatIsNotUtf8IsWrittenAsReplacementCharacters) {
    const std::string storePath = (dir / "device.db").string();
    {
        auto opened = engine::SqliteKeyValueStore::Open(storePath);
        ASSERT_TRUE(opened) << opened.error;
        // 0xff can never occur in UTF-8, and 0xc3 lacks the byte that should follow it. In the
        // install id, ed a0 80 would encode a surrogate and becomes one replacement per byte,
        // three in all, while the cut-off f0 9f becomes a single one.
        opened.store->SetString("user_data", "\xff{\"sessionCount\":\xc3");
        opened.store->SetString(engine::Device::kInstallIdKey, "id-\xed\xa0\x80-\xf0\x9f");
        opened.store->SetString("interstitialAd_Interval", "3\xfe");
        ASSERT_TRUE(opened.store->Save());
    }
    gamesim::RunOptions options;
    options.storePath = storePath;
    options.tracePath = (dir / "trace.jsonl").string();
    ASSERT_EQ(Run(options), 0) << stderrText;
    const std::string trace = Read(options.tracePath);
    EXPECT_EQ(sim::ValidUtf8(trace), trace) << "the trace is not valid UTF-8";
    EXPECT_EQ(sim::ValidUtf8(stdoutText), stdoutText) << "the timeline is not valid UTF-8";
    EXPECT_NE(trace.find(": \xEF\xBF\xBD{\\\"sessionCount\\\":\xEF\xBF\xBD\""), std::string::npos) << "the record in the trace";
    EXPECT_NE(stdoutText.find("\xEF\xBF\xBD{\"sessionCount\":\xEF\xBF\xBD\n"), std::string::npos) << "the record on screen";
    EXPECT_NE(trace.find("id-\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD"), std::string::npos) << "the install id shown";
}

TEST_F(CommandLineTest, TheSummaryGoesToJsonAndTheTraceStartsWithItsHeader) {
    gamesim::RunOptions options;
    // The session ends at 20 s, so the tap at 12 is played and the one at 30 never is. Its index
    // is 1, as actions count from 0.
    options.scenarioPath = Write("short.json", R"({"name": "short", "seed": 5, "duration": 20,
        "actions": [{"at": 12, "tap": "mainmenu_play"}, {"at": 30, "tap": "open:pause"}]})");
    options.storePath = (dir / "device.db").string();
    options.tracePath = (dir / "trace.jsonl").string();
    options.summaryJsonPath = (dir / "summary.json").string();
    EXPECT_EQ(Run(options), 0) << stderrText;
    EXPECT_EQ(stdoutText.rfind("   game s      real s    what      (g: game seconds, r: real seconds)\n", 0), 0u) << stdoutText;

    const auto summary = nlohmann::json::parse(Read(options.summaryJsonPath));
    EXPECT_EQ(summary["session"], 1);
    EXPECT_EQ(summary["scenario"]["name"], "short");
    EXPECT_EQ(summary["placements"][0]["format"], "banner");
    EXPECT_TRUE(summary["totals"].contains("revenue"));
    ASSERT_EQ(summary["actions_not_run"].size(), 1u);
    EXPECT_EQ(summary["actions_not_run"][0]["index"], 1);
    bool breached = false;
    for (const auto& check : summary["checks"]) breached |= check["name"] == "all_actions_ran" && !check["passed"].get<bool>();
    EXPECT_TRUE(breached);
    EXPECT_NE(stdoutText.find("actions not run: 1"), std::string::npos);

    std::istringstream lines(Read(options.tracePath));
    std::string first;
    std::getline(lines, first);
    // The whole line is compared, order of fields included, so a new header field has to be added
    // here. The paths go in unescaped, which works for paths without quotes or backslashes.
    EXPECT_EQ(first, R"({"frame":0,"t":0.0,"rt":0.0,"kind":"header","program":"gamesim","version":")" +
                         std::string(gamesim::kGamesimVersion) + R"(","scenario":"short","file":")" + options.scenarioPath +
                         R"(","seed":5,"session":1,"store":")" + options.storePath + R"("})");

    // The first run returned 0 with the same breach, as it was not strict.
    options.strict = true;
    EXPECT_EQ(Run(options), 1) << "an action that never ran is a breach";
}

TEST_F(CommandLineTest, MissingFilesAndDirectoriesAreNamedInFull) {
    gamesim::RunOptions options;
    options.storePath = ":memory:";
    options.scenarioPath = (dir / "absent.json").string();
    EXPECT_EQ(Run(options), 2);
    EXPECT_EQ(stderrText, "gamesim: " + options.scenarioPath + ": no such file\n");
    // Cleared so that the run gets past the scenario and the missing directory is what stops it.
    // The message names the directory, not the trace file in it.
    options.scenarioPath.clear();
    options.tracePath = (dir / "no" / "trace.jsonl").string();
    EXPECT_EQ(Run(options), 2);
    EXPECT_EQ(stderrText, "gamesim: " + (dir / "no").string() + ": no such directory\n");
}

TEST_F(CommandLineTest, ARunThatCannotStartLeavesAnEarlierTraceAsItWas) {
    gamesim::RunOptions options;
    options.tracePath = Write("trace.jsonl", "an earlier trace\n");
    options.storePath = Write("notes.db", "these are my notes, not a store");
    EXPECT_EQ(Run(options), 2);
    // Opening the trace for writing would empty it, so this holds only if the store is accepted
    // first.
    EXPECT_EQ(Read(options.tracePath), "an earlier trace\n");
}
