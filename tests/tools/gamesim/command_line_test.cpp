#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
        bool breach;
    };
    const Case cases[] = {
        {R"({"duration": 20})", false, 0, true},
        {R"({"duration": 20})", true, 1, true},
        {R"({"duration": 20, "expect_errors": true})", true, 0, false},
    };
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(options.storePath.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.strict ? " --strict" : ""));
        options.scenarioPath = Write("scenario.json", c.scenario);
        options.strict = c.strict;
        EXPECT_EQ(Run(options), c.code) << stderrText;
        EXPECT_EQ(stdoutText.find("checks: all passed") == std::string::npos, c.breach) << stdoutText;
        if (c.breach) {
            EXPECT_NE(stdoutText.find("  - error logged: Saving the key-value store failed: "), std::string::npos)
                << stdoutText;
        }
    }
    sqlite3_close_v2(other);
    options.scenarioPath = Write("scenario.json", R"({"duration": 20})");
    EXPECT_EQ(Run(options), 0) << "once the store is free again, a strict run passes";
    EXPECT_NE(stdoutText.find("checks: all passed"), std::string::npos) << stdoutText;
}
