// gamesim: plays whole game sessions headless, in virtual time, against the simulated SDKs,
// and shows what the game did. Consecutive runs on one store are consecutive app starts on
// one device.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "gamesim/commands/batch_command.h"
#include "gamesim/commands/option_checks.h"
#include "gamesim/commands/process_heap.h"
#include "gamesim/commands/replay_command.h"
#include "gamesim/commands/report_command.h"
#include "gamesim/commands/run_command.h"
#include "gamesim/commands/tune_command.h"

namespace {

#ifdef GAMESIM_QUICK_EXIT
// About what the built-in session's heap grows to; a longer session grows it further as usual.
constexpr size_t kOneSessionHeap = size_t{512} << 10;
#endif

// Flattens a message that may span several lines so that it fits the single stderr line Main
// prints for a usage error. The text is taken by value, so the edits touch a copy and the caller's
// string stays as it was.
std::string OneLine(std::string text) {
    // Breaks become spaces first and the trailing spaces go second. In that order a final line
    // break is trimmed as well: "a\nb\n" turns into "a b " and then "a b". Text made of nothing
    // but breaks ends up empty, which is why the trim tests for empty before it looks at the last
    // character.
    for (char& c : text) {
        // Each character is replaced on its own, so a "\r\n" inside the text leaves two spaces,
        // not one.
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Every option's help says what it takes and what it is when not given, in words: the type
// names CLI11 would print ("TEXT", "UINT", the inside of a transformer) mean nothing to a player
// of the simulator.
CLI::Option* Described(CLI::Option* option, const std::string& takes) {
    // Replaces the label the parser derived from the bound variable's type. The option comes back
    // unchanged otherwise, so a whole add_option chain, its checks included, can be wrapped in one
    // call.
    option->type_name(takes);
    return option;
}

// The command the line names: its first word that is not an option, as the program's own
// options are flags that take no value. Empty when there is none.
std::string_view NamedCommand(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program itself. Skipping words by their dash works only
    // while no program-level option takes a value: with a made-up "--config x run" this loop would
    // answer "x", and the options of run would never be made.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Whatever follows "--" is not looked at, so "gamesim -- run" names no command here and
        // the options of all commands are made, which costs time but loses nothing.
        if (word == "--") break;
        // For "gamesim --version run" this gives "run". An empty argument does not start with a
        // dash and is returned too, as an empty view, which callers treat like no command at all.
        // The view points into argv, so it needs no copy.
        if (!word.starts_with('-')) return word;
    }
    // An empty name makes Wanted say yes to every command it is asked about.
    return {};
}

// Registers the commands, parses the line into the locals declared along the way, then hands over
// to the one command that was given and returns its exit code. The parser keeps references to
// those locals, so they have to be declared in this scope, not inside the blocks that add the
// options: they are written during parse and read after it.
int Main(int argc, char** argv) {
    // Only the named command's options are made (a process plays one app start, and making
    // every command's options cost more than reading them); every command is still known,
    // so an unknown one, a line without one and the program's help read as they always did.
    const std::string_view named = NamedCommand(argc, argv);
#ifdef GAMESIM_QUICK_EXIT
    // A run's process plays one app start, whose heap this readies before anything is made.
    if (named == "run") gamesim::PrepareHeap(kOneSessionHeap);
#endif
    // The comparison is exact. Should a command ever get an alias or a case-insensitive name, this
    // test must learn it too, or the parser would accept the command while none of its options
    // exist.
    auto Wanted = [named](const CLI::App* command) { return named.empty() || command->get_name() == named; };
    CLI::App app{"gamesim: plays game sessions headless, in virtual time, against simulated SDKs", "gamesim"};
    // Exactly one command is needed; a line without one becomes a parse error and exit code 2. The
    // dispatch at the end leans on this: when no other command matched, it can only have been run.
    app.require_subcommand(1);
    app.set_help_flag("-h,--help", "print this help and exit (COMMAND --help: the command's options)");
    // GAMESIM_VERSION has to be a string literal, as it is joined to the text before it at compile
    // time.
    app.set_version_flag("--version", "gamesim " GAMESIM_VERSION, "print the program's version and exit");
    // An option missing from the line leaves its field alone, so the defaults are those the struct
    // starts with, and the help texts below have to agree with them.
    gamesim::RunOptions options;
    auto* run = app.add_subcommand("run", "play one session (one app start) and report what the game did");
    if (Wanted(run)) {
        // A subcommand inherits the program's help flag with its wording, which speaks of COMMAND
        // --help. Setting it again gives the command a text that fits it.
        run->set_help_flag("-h,--help", "print this help and exit");
        Described(run->add_option("scenario", options.scenarioPath,
                                  "scenario file (JSON); default: the built-in default session"),
                  "SCENARIO.json");
        Described(run->add_option("--store", options.storePath,
                                  "the device's key-value store: a SQLite file (consecutive runs are consecutive app starts), "
                                  "or :memory: to keep nothing; default: .gamesim/device.db in the current directory"),
                  "PATH");
        run->add_flag("--fresh", options.fresh, "start the device from empty storage; default: go on from what the store holds");
        Described(run->add_option("--trace", options.tracePath, "write the session's trace to this file (JSON Lines); default: none"),
                  "PATH");
        Described(run->add_option("--summary-json", options.summaryJsonPath, "write the summary to this file as JSON; default: none"),
                  "PATH");
        // The check runs on the word as typed, before it is converted and stored, so a bad seed
        // ends as a usage error before any session starts. The other checked options work the same
        // way.
        Described(run->add_option("--seed", options.seed,
                                  "the seed of the session's random draws, a whole number from 0 to 2^64 - 1; default: the "
                                  "scenario's (1 for the built-in session)")
                      ->check(gamesim::SeedCheck()),
                  "N");
        Described(run->add_option("--duration", options.duration,
                                  "the session's length in real seconds, from 0 to 10,000,000 (the session may end earlier); "
                                  "default: the scenario's (300 for the built-in session, 120 for a scenario file that gives none)")
                      ->check(gamesim::DurationCheck()),
                  "SECONDS");
        run->add_flag("--quiet", options.quiet, "print only the summary, not the timeline; default: both");
        run->add_flag("--strict", options.strict, "exit with code 1 when a session check fails; default: exit 0 all the same");
        // This is a transform and not a check because the word itself has to change: "jvm" is
        // replaced by the number of JavaChoice::Jvm, written as text, which the parser then
        // converts for options.java. Taking the numbers from the enum keeps the mapping right if
        // its values are reordered.
        Described(run->add_option("--java", options.java,
                                  "the phone's Java: stand-in (the stand-in Android runtime in C++) or jvm (the stand-in "
                                  "Android classes on a real JVM, through JNI); the trace is the same; default: stand-in")
                      ->transform(gamesim::NameCheck({{"stand-in", std::to_string(static_cast<int>(gamesim::JavaChoice::StandIn))},
                                                      {"jvm", std::to_string(static_cast<int>(gamesim::JavaChoice::Jvm))}})),
                  "stand-in|jvm");
        Described(run->add_option("--html", options.htmlPath,
                                  "write the session page to this file (HTML, opens from disk); default: none"),
                  "PATH");
        Described(run->add_option("--perfetto", options.perfettoPath,
                                  "write the session as Chrome trace-event JSON (Perfetto UI, chrome://tracing); default: none"),
                  "PATH");
    }
    gamesim::batch::BatchOptions study;
    auto* batch = app.add_subcommand("batch", "play a study: a population of devices under every variant, into a results file");
    if (Wanted(batch)) {
        batch->set_help_flag("-h,--help", "print this help and exit");
        Described(batch->add_option("study", study.studyPath, "study file (JSON); required")->required(), "STUDY.json");
        Described(batch->add_option("--out", study.outPath,
                                    "the results file (SQLite); default: the study's name with .db, in the current directory "
                                    "(a shard's: NAME.shard-I-of-N.db)"),
                  "PATH");
        // The upper bound comes from kMostJobs while the help spells out 1,024, so the two have to
        // change together.
        Described(batch->add_option("--jobs", study.jobs,
                                    "worker processes, a whole number from 1 to 1,024; default: the cores this process may use")
                      ->check(gamesim::WholeNumberCheck(1, gamesim::batch::kMostJobs)),
                  "N");
        // As an example, 1/4 covers devices 1, 5, 9 and so on, since each leaves 1 when divided by
        // 4.
        Described(batch->add_option("--shard", study.shard,
                                    "I/N plays the devices whose index mod N is I (N from 1, I from 0 to N - 1); auto takes I "
                                    "and N from a Slurm job array or a Kubernetes Indexed Job; default: every device"),
                  "I/N|auto");
        batch->add_flag("--resume", study.resume,
                        "go on from the devices already in the results file; default: refuse a file that holds this study");
        batch->add_flag("--force", study.force,
                        "start the results of this study over; default: refuse a file that holds this study");
        batch->add_flag("--quiet", study.quiet, "print only the summary, not the start line and the progress; default: both");
        Described(batch->add_option("--html", study.htmlPath,
                                    "write the study page to this file (HTML, opens from disk); default: none"),
                  "PATH");
        Described(batch->add_option("--summary-json", study.summaryJsonPath, "write the summary to this file as JSON; default: none"),
                  "PATH");
        Described(batch->add_option("--export-analytics", study.exportDir,
                                    "write the analytics events the devices' SDK received to this folder, as the analytics "
                                    "service's daily export (events_YYYYMMDD.json); default: none"),
                  "DIR");
    }
    std::string mergeOut;
    std::vector<std::string> mergeShards;
    bool mergeForce = false;
    std::string mergeExport;
    auto* merge = app.add_subcommand("merge", "merge the shard files of one study into one results file and print its summary");
    if (Wanted(merge)) {
        merge->set_help_flag("-h,--help", "print this help and exit");
        // Positional words are filled in the order they are registered here: "merge all.db a.db
        // b.db" gives mergeOut "all.db" and mergeShards the other two. Keep the output ahead of
        // the list.
        Described(merge->add_option("out", mergeOut, "the merged results file; required")->required(), "OUT.db");
        Described(merge->add_option("shards", mergeShards, "the shard files, every shard of the study once; required"), "SHARD.db");
        merge->add_flag("--force", mergeForce, "replace the merged file when it exists; default: refuse it");
        Described(merge->add_option("--export-analytics", mergeExport,
                                    "write the analytics export of the merged devices to this folder (shards played with "
                                    "--export-analytics); default: none"),
                  "DIR");
    }
    std::vector<std::string> summaryPaths;
    bool summaryJson = false;
    std::string summaryBy;
    auto* summary = app.add_subcommand("summary", "print the summary of a results file, or of several files of one panel side by side");
    if (Wanted(summary)) {
        summary->set_help_flag("-h,--help", "print this help and exit");
        // The order of the paths matters, as the first file supplies the variant that later files
        // are compared with.
        Described(summary->add_option("results", summaryPaths,
                                      "results file(s) (from batch or merge); a variant of a later file is paired against the "
                                      "first file's first; required")
                      ->required(),
                  "RESULTS.db");
        summary->add_flag("--json", summaryJson, "print the summary as JSON; default: as text");
        Described(summary->add_option("--by", summaryBy,
                                      "the paired differences per segment of this population field, by its dotted path "
                                      "(quartiles when numeric); default: none, the whole population only"),
                  "FIELD");
    }
    gamesim::ReplayOptions replayOptions;
    auto* replay = app.add_subcommand("replay", "play one device of a study again, as the batch played it, and compare its rows");
    if (Wanted(replay)) {
        replay->set_help_flag("-h,--help", "print this help and exit");
        Described(replay->add_option("results", replayOptions.resultsPath, "results file; required")->required(), "RESULTS.db");
        Described(replay->add_option("--device", replayOptions.device, "the device's index, from 0; required")
                      ->required()
                      ->check(gamesim::WholeNumberCheck(0, std::numeric_limits<int>::max())),
                  "D");
        Described(replay->add_option("--variant", replayOptions.variant, "the variant to play it under, by name; required")->required(),
                  "NAME");
        // App starts count from 1 although devices count from 0, so 0 is refused here and accepted
        // for --device.
        Described(replay->add_option("--session", replayOptions.session,
                                     "the app start to print and write out, from 1 for the first; default: print every app "
                                     "start, write none")
                      ->check(gamesim::WholeNumberCheck(1, std::numeric_limits<int>::max())),
                  "K");
        Described(replay->add_option("--trace", replayOptions.tracePath,
                                     "write that app start's trace to this file (JSON Lines); needs --session; default: none"),
                  "PATH");
        Described(replay->add_option("--html", replayOptions.htmlPath,
                                     "write that app start's session page to this file (HTML); needs --session; default: none"),
                  "PATH");
        Described(replay->add_option("--summary-json", replayOptions.summaryJsonPath,
                                     "write that app start's summary to this file as JSON; needs --session; default: none"),
                  "PATH");
    }
    gamesim::report::ReportOptions reportOptions;
    auto* report = app.add_subcommand("report", "read back a session's trace or a study's results file: its summary and pictures");
    if (Wanted(report)) {
        report->set_help_flag("-h,--help", "print this help and exit");
        Described(report->add_option("file", reportOptions.path,
                                     "a trace (JSON Lines, from run --trace) or a results file (from batch); required")
                      ->required(),
                  "FILE");
        Described(report->add_option("--html", reportOptions.htmlPath,
                                     "write the session or study page to this file (HTML, opens from disk); default: none"),
                  "PATH");
        Described(report->add_option("--perfetto", reportOptions.perfettoPath,
                                     "a trace only: write it as Chrome trace-event JSON; default: none"),
                  "PATH");
        report->add_flag("--quiet", reportOptions.quiet, "a trace only: print only the summary, not the timeline; default: both");
    }
    app.footer("Every option of a command, with its range and its default: gamesim COMMAND --help.");
    auto* tune = app.add_subcommand("tune", "search the remote settings that earn most within the player cost a tune file "
                                            "accepts (gamesim tune --help lists its options)");
    // The parser knows no options of tune, so it stops at the first word after the command and
    // keeps the rest in order for remaining(). "tune a.json --x 1" hands RunTune the three words
    // "a.json", "--x" and "1". Without this they would be refused as unexpected arguments.
    // calibrate is set up the same way.
    tune->prefix_command();
    // Called with no name, this removes the inherited help flag, so "tune --help" reaches RunTune
    // as an ordinary word instead of being answered here.
    tune->set_help_flag();
    auto* calibrate = app.add_subcommand("calibrate", "fit a study's population to an analytics export "
                                                      "(gamesim calibrate --help lists its options)");
    calibrate->prefix_command();
    calibrate->set_help_flag();
    try {
        // Requests for help and for the version also leave parse as exceptions, with exit code 0,
        // which is why the handler looks at the code first.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and --version print and end well; every usage error is one line and exit code 2.
        if (e.get_exit_code() == 0) return app.exit(e);
        // The message is printed here and not through app.exit, which would add a line of its own
        // pointing to the help.
        std::fprintf(stderr, "gamesim: %s\n", OneLine(e.what()).c_str());
        return 2;
    }

    // A command converts to true when it was given on the line. As exactly one was, the order of
    // these tests does not affect which one runs.
    if (*tune) return gamesim::RunTune(tune->remaining(), stderr);
    if (*calibrate) return gamesim::RunCalibrate(calibrate->remaining(), stderr);
    if (*report) return gamesim::report::RunReport(reportOptions, stdout, stderr);

    if (*batch) {
        // This is not an option but a fact about the terminal, so it is filled in after parsing.
        // It asks about stderr: "batch s.json > out.txt" typed at a terminal still has progress
        // on, while sending stderr to a log turns it off.
        study.progress = isatty(fileno(stderr)) != 0;
        return gamesim::batch::RunBatch(study, stdout, stderr);
    }
    if (*merge) return gamesim::batch::RunMerge(mergeOut, mergeShards, mergeForce, stdout, stderr, mergeExport);
    if (*summary) return gamesim::batch::RunSummary(summaryPaths, summaryJson, stdout, stderr, summaryBy);
    if (*replay) return gamesim::RunReplay(replayOptions, stdout, stderr);
    // Only run gets this far. Colour depends on stdout, so a timeline sent to a file or a pipe has
    // it off.
    options.colour = isatty(fileno(stdout)) != 0;
#ifdef GAMESIM_QUICK_EXIT
    // A run is one app start in a process of its own: once it has written and closed its
    // files, the process ends here, without freeing what the session kept, running the
    // destructors of the program's statics or waiting for the SDK thread, all of which the
    // system takes back anyway.
    options.processEndsAfter = true;
    const int code = gamesim::RunSession(options, stdout, stderr);
    // _Exit does not flush the C streams. Without these two calls, text still buffered, as is
    // usual when stdout is a pipe or a file, would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // Does not return, so nothing may be added after it, and exit handlers registered with atexit
    // do not run either. The session's code, kept above while the streams were flushed, becomes
    // the process's exit code.
    std::_Exit(code);
#else
    // Here the process ends the ordinary way: the locals are destroyed on return, and the statics
    // after main.
    return gamesim::RunSession(options, stdout, stderr);
#endif
}

}  // namespace

// Wraps Main so that an exception ends in a message and an exit code instead of std::terminate.
// With GAMESIM_QUICK_EXIT, one thrown by RunSession passes over the _Exit call and arrives here,
// so that process ends through a normal return.
int main(int argc, char** argv) {
    // Nothing is meant to throw this far; if something does, it is one line and exit code 2.
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gamesim: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "gamesim: unexpected error\n");
    }
    // Reached from both handlers, since a normal run has returned already. The code equals that of
    // a usage error, so a script tells the two apart by the words "unexpected error" on stderr.
    return 2;
}
