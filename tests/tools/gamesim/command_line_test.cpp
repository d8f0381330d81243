#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "gamesim/session_runner.h"

namespace fs = std::filesystem;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() : dir(fs::temp_directory_path() / ("gamesim_cli_" + std::to_string(::getpid()) + "_" + Name())) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~CommandLineTest() override { fs::remove_all(dir); }

    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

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
        stdoutText = Slurp(out);
        stderrText = Slurp(err);
        return code;
    }
    static std::string Slurp(std::FILE* f) {
        std::rewind(f);
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
        return text;
    }

    fs::path dir;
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
    const std::string firstTrace = Read(options.tracePath);
    EXPECT_NE(firstTrace.find("\"kind\":\"store\""), std::string::npos);
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stdoutText.find("session 2 =="), std::string::npos) << stdoutText;
    options.fresh = true;
    ASSERT_EQ(Run(options), 0) << stderrText;
    EXPECT_NE(stdoutText.find("session 1 =="), std::string::npos) << stdoutText;
    EXPECT_EQ(Read(options.tracePath), firstTrace) << "a fresh device plays the first session again, byte for byte";
}

TEST_F(CommandLineTest, TheSummaryGoesToJsonAndTheTraceStartsWithItsHeader) {
    gamesim::RunOptions options;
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
    EXPECT_EQ(first, R"({"frame":0,"t":0.0,"rt":0.0,"kind":"header","program":"gamesim","version":")" +
                         std::string(gamesim::kGamesimVersion) + R"(","scenario":"short","file":")" + options.scenarioPath +
                         R"(","seed":5,"session":1,"store":")" + options.storePath + R"("})");

    options.strict = true;
    EXPECT_EQ(Run(options), 1) << "an action that never ran is a breach";
}

TEST_F(CommandLineTest, MissingFilesAndDirectoriesAreNamedInFull) {
    gamesim::RunOptions options;
    options.storePath = ":memory:";
    options.scenarioPath = (dir / "absent.json").string();
    EXPECT_EQ(Run(options), 2);
    EXPECT_EQ(stderrText, "gamesim: " + options.scenarioPath + ": no such file\n");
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
    EXPECT_EQ(Read(options.tracePath), "an earlier trace\n");
}
