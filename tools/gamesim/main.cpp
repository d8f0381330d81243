// gamesim: plays whole game sessions headless, in virtual time, against the simulated SDKs,
// and shows what the game did. Consecutive runs on one store are consecutive app starts on
// one device.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "gamesim/option_checks.h"
#include "gamesim/session_runner.h"

namespace {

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
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and --version print and end well; every usage error is exit code 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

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
