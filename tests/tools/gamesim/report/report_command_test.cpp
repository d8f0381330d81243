/*
 * Runs the report command in-process on small input files and checks its exit code, its two output
 * streams and the page it writes. Each test builds its inputs in a temporary directory, calls
 * Report, which hands RunReport in-memory streams in place of stdout and stderr, and then compares
 * the captured text. The expected codes are 0 for a complete report, 1 for a trace without its end
 * record and 2 for input that is refused.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "gamesim/report/headless_browser.h"
#include "gamesim/commands/report_command.h"
#include "report_fixture.h"

namespace {

struct ReportRun {
    int code = 0;
    std::string out, err;
};

// The streams allocate and grow the two buffers themselves, so the caller owns them and must free
// them once the text is copied.
ReportRun Report(const gamesim::report::ReportOptions& options) {
    char *out = nullptr, *err = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* o = open_memstream(&out, &outSize);
    std::FILE* e = open_memstream(&err, &errSize);
    ReportRun run;
    run.code = gamesim::report::RunReport(options, o, e);
    // Closing flushes the stream and settles the buffer pointer and size, so both closes must come
    // before the assigns below.
    std::fclose(o);
    std::fclose(e);
    run.out.assign(out, outSize);
    run.err.assign(err, errSize);
    std::free(out);
    std::free(err);
    return run;
}

}  // namespace

// What cannot be read or drawn is one error line naming the file and exit code 2, and no
// picture is written.
TEST(ReportCommand, FilesThatCannotBeUsedAreRefusedWithOneLine) {
    const auto dir = report_test::TempDir("command");
    const std::string trace = (dir / "t.jsonl").string(), results = (dir / "r.db").string(), page = (dir / "p.html").string();
    std::ofstream(trace) << "{\"frame\":0,\"t\":0,\"rt\":0,\"kind\":\"log\",\"level\":\"info\",\"text\":\"a\"}\nnot json\n";
    ASSERT_NO_FATAL_FAILURE(report_test::WriteResults(results, 3));
    struct Case {
        std::string path, perfetto, error;
    } cases[] = {
        {trace, "", trace + ": line 2: not a trace record"},
        {(dir / "none.jsonl").string(), "", (dir / "none.jsonl").string() + ": no such file"},
        {results, (dir / "p.json").string(), results + " is a study's results file: --perfetto draws a session's trace"},
    };
    // The cases share one page path, so a page written by any of them would also fail the
    // existence check of those after it.
    for (const Case& c : cases) {
        const ReportRun run = Report({c.path, page, c.perfetto, true});
        EXPECT_EQ(run.code, 2) << c.path;
        EXPECT_EQ(run.err, "gamesim: " + c.error + "\n");
        EXPECT_FALSE(std::filesystem::exists(page));
    }
    std::filesystem::remove_all(dir);
}

TEST(ReportCommand, AResultsFileGivesItsSummaryAndItsPage) {
    const auto dir = report_test::TempDir("command_study");
    const std::string results = (dir / "r.db").string(), page = (dir / "p.html").string();
    ASSERT_NO_FATAL_FAILURE(report_test::WriteResults(results, 4));
    const ReportRun run = Report({results, page, "", false});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("== study \"two variants\""), std::string::npos) << run.out;
    EXPECT_NE(gamesim::report::ReadAll(page).find("var STUDY = "), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A trace that ends before its end-of-session record (a run killed, a disk full) is reported
// for what it holds, but the checks that need the session's end are not judged, and the exit
// code says the session could not be called sound. An error line counts only once it is known
// that errors were not expected, which only the end record says.
TEST(ReportCommand, ATraceCutShortSaysItIsIncompleteNamesTheChecksItCannotJudgeAndExitsWithOne) {
    const auto dir = report_test::TempDir("command_cut");
    engine::MemoryKeyValueStore store;
    const auto played = gamesim::PlaySession(store, sim::DefaultScenario());
    std::ostringstream whole;
    played->trace.WriteJsonLines(whole);
    const std::string lines = whole.str();
    // The text ends in a newline, so the search starts one character before it and finds the end
    // of the line above. For "a\nb\n" (size 4) it starts at 2, finds 1 and gives 2, where the last
    // line begins.
    const size_t lastLine = lines.rfind('\n', lines.size() - 2) + 1;
    const std::string errorLine = "{\"frame\":0,\"t\":0.0,\"rt\":0.0,\"kind\":\"log\",\"level\":\"error\",\"text\":\"boom\"}\n";
    // Five of the eight checks are listed here, which leaves the "3 of 8 judged" in the cases
    // below. A check that is added or renamed changes both texts.
    const std::string notJudged = "  not judged: interstitial_closed_once, no_error_lines, all_actions_ran, known_tap_names, ad_decisions_hold\n";
    // The "half" text runs on to the first newline after the midpoint, so its last record stays
    // whole and the trace counts as incomplete, not malformed.
    const struct {
        std::string name, text;
        int code;
        std::string checks;  // the summary's last lines
    } cases[] = {
        {"whole", lines, 0, "\nchecks: all 8 passed\n"},
        {"no_end", lines.substr(0, lastLine), 1,
         "\nchecks: the trace is incomplete (it ends before the session's end); 3 of 8 judged, all 3 passed\n" + notJudged},
        {"half", lines.substr(0, lines.find('\n', lines.size() / 2) + 1), 1,
         "\nchecks: the trace is incomplete (it ends before the session's end); 3 of 8 judged, all 3 passed\n" + notJudged},
        {"error_line", errorLine, 1,
         "\nchecks: the trace is incomplete (it ends before the session's end); 3 of 8 judged, all 3 passed\n" + notJudged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / (c.name + ".jsonl")).string();
        std::ofstream(path, std::ios::binary) << c.text;
        const ReportRun run = Report({path, "", "", true});
        EXPECT_EQ(run.code, c.code) << run.err;
        // The sizes are unsigned: with shorter output the subtraction below would wrap and substr
        // would throw, so the test stops here instead.
        ASSERT_GE(run.out.size(), c.checks.size());
        EXPECT_EQ(run.out.substr(run.out.size() - c.checks.size()), c.checks) << run.out;
        if (c.code == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix. The time that follows is left out of the comparison.
            EXPECT_EQ(run.err.rfind("gamesim: " + path + ": the trace is incomplete: it ends at ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find("before its end-of-session record; not judged: interstitial_closed_once, "), std::string::npos);
        }
    }
    std::filesystem::remove_all(dir);
}
