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

ReportRun Report(const gamesim::report::ReportOptions& options) {
    char *out = nullptr, *err = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* o = open_memstream(&out, &outSize);
    std::FILE* e = open_memstream(&err, &errSize);
    ReportRun run;
    run.code = gamesim::report::RunReport(options, o, e);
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
