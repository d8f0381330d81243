// gamesim: plays whole game sessions headless, in virtual time, against the simulated SDKs,
// and shows what the game did. Consecutive runs on one store are consecutive app starts on
// one device.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "gamesim/commands/batch_command.h"
#include "gamesim/commands/option_checks.h"
#include "gamesim/commands/replay_command.h"
#include "gamesim/commands/report_command.h"
#include "gamesim/commands/run_command.h"
#include "gamesim/commands/tune_command.h"

namespace {

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int Main(int argc, char** argv) {
    CLI::App app{"gamesim: plays game sessions headless, in virtual time, against simulated SDKs"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "gamesim " GAMESIM_VERSION);
    gamesim::RunOptions options;
    auto* run = app.add_subcommand("run", "play one session (one app start) and report what the game did");
    run->add_option("scenario", options.scenarioPath, "scenario file (JSON); without one, the built-in default session");
    run->add_option("--store", options.storePath, "the device's key-value store: a SQLite file, or :memory: to keep nothing")
        ->capture_default_str();
    run->add_flag("--fresh", options.fresh, "start the device from empty storage");
    run->add_option("--trace", options.tracePath, "write the trace of the session to this file (JSON Lines)");
    run->add_option("--summary-json", options.summaryJsonPath, "write the summary to this file as JSON");
    run->add_option("--seed", options.seed, "override the scenario's seed")->check(gamesim::SeedCheck());
    run->add_option("--duration", options.duration, "override the scenario's duration, in real seconds")
        ->check(gamesim::DurationCheck());
    run->add_flag("--quiet", options.quiet, "print only the summary");
    run->add_flag("--strict", options.strict, "exit with code 1 when a session check fails");
    run->add_option("--java", options.java,
                    "the phone's Java: stand-in (the stand-in Android runtime) or jvm (the stand-in Android classes "
                    "on a real JVM, through JNI)")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, gamesim::JavaChoice>{{"stand-in", gamesim::JavaChoice::StandIn},
                                                       {"jvm", gamesim::JavaChoice::Jvm}}));
    run->add_option("--html", options.htmlPath, "write the session page to this file (HTML, opens from disk)");
    run->add_option("--perfetto", options.perfettoPath, "write the session as Chrome trace-event JSON (Perfetto UI, chrome://tracing)");

    gamesim::batch::BatchOptions study;
    auto* batch = app.add_subcommand("batch", "play a study: a population of devices under every variant, into a results file");
    batch->add_option("study", study.studyPath, "study file (JSON)")->required();
    batch->add_option("--out", study.outPath, "results file (SQLite); default: the study's name with .db, beside the study");
    batch->add_option("--jobs", study.jobs, "worker processes; default: the number of cores")
        ->check(gamesim::WholeNumberCheck(1, gamesim::batch::kMostJobs));
    batch->add_option("--shard", study.shard, "play the devices whose index mod N is I (I/N), or take I and N from a job array (auto)");
    batch->add_flag("--resume", study.resume, "go on from the devices already in the results file");
    batch->add_flag("--force", study.force, "replace the results of this study that the file holds");
    batch->add_flag("--quiet", study.quiet, "print only the summary");
    batch->add_option("--html", study.htmlPath, "write the study page to this file (HTML, opens from disk)");
    batch->add_option("--summary-json", study.summaryJsonPath, "write the summary to this file as JSON");
    batch->add_option("--export-analytics", study.exportDir,
                      "write the analytics events the devices' SDK received to this folder, as the analytics service's "
                      "daily export (events_YYYYMMDD.json)");
    std::string mergeOut;
    std::vector<std::string> mergeShards;
    bool mergeForce = false;
    auto* merge = app.add_subcommand("merge", "merge the shard files of one study into one results file");
    merge->add_option("out", mergeOut, "the merged results file")->required();
    merge->add_option("shards", mergeShards, "the shard files");
    merge->add_flag("--force", mergeForce, "replace the merged file when it exists");
    std::string mergeExport;
    merge->add_option("--export-analytics", mergeExport,
                      "write the analytics export of the merged devices to this folder (shards played with --export-analytics)");
    std::vector<std::string> summaryPaths;
    auto* summary = app.add_subcommand("summary", "print the summary of a results file, or of several files of one panel side by side");
    summary->add_option("results", summaryPaths, "results file(s); a variant of a later file is paired against the first file's first")
        ->required();
    bool summaryJson = false;
    summary->add_flag("--json", summaryJson, "print the summary as JSON");
    std::string summaryBy;
    summary->add_option("--by", summaryBy, "the paired differences per segment of this population field (quartiles when numeric)");
    gamesim::ReplayOptions replayOptions;
    auto* replay = app.add_subcommand("replay", "play one device of a study again, as the batch played it, and compare its rows");
    replay->add_option("results", replayOptions.resultsPath, "results file")->required();
    replay->add_option("--device", replayOptions.device, "the device's index")->required()->check(CLI::NonNegativeNumber);
    replay->add_option("--variant", replayOptions.variant, "the variant to play it under")->required();
    replay->add_option("--session", replayOptions.session, "the app start (1 for the first) to print and write out")
        ->check(CLI::PositiveNumber);
    replay->add_option("--trace", replayOptions.tracePath, "write that app start's trace to this file (JSON Lines)");
    replay->add_option("--html", replayOptions.htmlPath, "write that app start's session page to this file (HTML)");
    replay->add_option("--summary-json", replayOptions.summaryJsonPath, "write that app start's summary to this file as JSON");
    gamesim::report::ReportOptions reportOptions;
    auto* report = app.add_subcommand("report", "read back a session's trace or a study's results file: its summary and pictures");
    report->add_option("file", reportOptions.path, "a trace (JSON Lines, from run --trace) or a results file (from batch)")->required();
    report->add_option("--html", reportOptions.htmlPath, "write the session or study page to this file (HTML, opens from disk)");
    report->add_option("--perfetto", reportOptions.perfettoPath, "a trace: write it as Chrome trace-event JSON");
    report->add_flag("--quiet", reportOptions.quiet, "a trace: print only the summary");
    auto* tune = app.add_subcommand("tune", "search the remote settings that earn most within the player cost a tune file "
                                            "accepts (gamesim tune --help lists its options)");
    tune->prefix_command();
    tune->set_help_flag();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and --version print and end well; every usage error is one line and exit code 2.
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "gamesim: %s\n", OneLine(e.what()).c_str());
        return 2;
    }

    if (*tune) return gamesim::RunTune(tune->remaining(), stderr);
    if (*report) return gamesim::report::RunReport(reportOptions, stdout, stderr);

    if (*batch) {
        study.progress = isatty(fileno(stderr)) != 0;
        return gamesim::batch::RunBatch(study, stdout, stderr);
    }
    if (*merge) return gamesim::batch::RunMerge(mergeOut, mergeShards, mergeForce, stdout, stderr, mergeExport);
    if (*summary) return gamesim::batch::RunSummary(summaryPaths, summaryJson, stdout, stderr, summaryBy);
    if (*replay) return gamesim::RunReplay(replayOptions, stdout, stderr);
    options.colour = isatty(fileno(stdout)) != 0;
    return gamesim::RunSession(options, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing is meant to throw this far; if something does, it is one line and exit code 2.
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gamesim: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "gamesim: unexpected error\n");
    }
    return 2;
}
