/*
 * Prints the summary of a saved session or study again and draws its pictures. The output paths
 * and then the input are checked first; the input's first bytes, not its name, choose between the
 * study's way and the session's. Either way the text goes to `out` before a page is written, so a
 * page that fails still leaves the summary printed.
 */
#include "gamesim/commands/report_command.h"

#include <filesystem>
#include <fstream>

#include "gamesim/commands/output_paths.h"
#include "gamesim/results/study_summary.h"
#include "gamesim/report/pictures.h"
#include "gamesim/report/session_replay.h"
#include "gamesim/report/trace_file.h"
#include "sim/scenario/input_file.h"

namespace gamesim::report {

namespace {

int Refuse(std::FILE* err, const std::string& text) {
    std::fprintf(err, "gamesim: %s\n", text.c_str());
    return 2;
}

// A file shorter than 16 bytes, an empty one included, does not match and is read as a trace. The
// length is spelled out because the header ends in a NUL, where a plain C string would stop at 15.
bool IsSqlite(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::string(head, sizeof head) == std::string("SQLite format 3\0", 16);
}

int ReportStudy(const ReportOptions& options, std::FILE* out, std::FILE* err) {
    if (!options.perfettoPath.empty()) return Refuse(err, options.path + " is a study's results file: --perfetto draws a session's trace");
    std::string error;
    auto file = results::ResultsFile::Open(options.path, error);
    if (!file) return Refuse(err, error);
    const auto model = results::SummariseStudy(*file, error);
    if (!model) return Refuse(err, error);
    std::fputs(results::StudySummaryText(*model).c_str(), out);
    if (!options.htmlPath.empty() && !WriteStudyPage(*model, options.htmlPath, error)) return Refuse(err, error);
    return 0;
}

int ReportSession(const ReportOptions& options, std::FILE* out, std::FILE* err) {
    const TraceFile trace = ReadTraceFile(options.path);
    if (!trace) return Refuse(err, trace.error);
    // The session goes by its trace's file name without folder and last extension: `runs/a.jsonl`
    // gives `a`.
    const std::string name = std::filesystem::path(options.path).stem().string();
    const auto replay = ReplaySession(trace.records, name);
    if (!options.quiet) replay->report->PrintTimeline(out, false);
    replay->report->PrintSummary(out, false);
    std::string error;
    // Drawn before completeness is looked at, so a trace cut short still gets its pictures.
    if (!WriteSessionPictures(trace.records, name, options.htmlPath, options.perfettoPath, error)) return Refuse(err, error);
    if (!replay->complete) {
        // Cut short (a run killed, a disk full) or written by an older gamesim: what is there is
        // reported, but the session cannot be called sound.
        std::string names;
        for (const std::string& check : replay->unjudged) names += (names.empty() ? "" : ", ") + check;
        // A trace without any record counts as ending at 0.
        const double end = trace.records.empty() ? 0.0 : trace.records.back().rt;
        std::fprintf(err, "gamesim: %s: the trace is incomplete: it ends at %.3f real s, before its end-of-session record; "
                          "not judged: %s\n",
                     options.path.c_str(), end, names.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunReport(const ReportOptions& options, std::FILE* out, std::FILE* err) {
    if (auto error = UnwritableOutput({{"--html", options.htmlPath}, {"--perfetto", options.perfettoPath}})) return Refuse(err, *error);
    if (auto error = sim::CheckInputFile(options.path, "trace or results file")) return Refuse(err, *error);
    return IsSqlite(options.path) ? ReportStudy(options, out, err) : ReportSession(options, out, err);
}

}  // namespace gamesim::report
