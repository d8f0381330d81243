// gamesim: plays whole game sessions headless, in virtual time, against the simulated SDKs,
// and shows what the game did. Consecutive runs on one store are consecutive app starts on
// one device.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "gamesim/session_runner.h"

int main(int argc, char** argv) {
    CLI::App app{"gamesim: plays game sessions headless, in virtual time, against simulated SDKs"};
    app.require_subcommand(1);
    gamesim::RunOptions options;
    auto* run = app.add_subcommand("run", "play one session (one app start) and report what the game did");
    run->add_option("scenario", options.scenarioPath, "scenario file (JSON); without one, the built-in default session");
    run->add_option("--store", options.storePath, "the device's key-value store: a SQLite file, or :memory: to keep nothing")
        ->capture_default_str();
    run->add_flag("--fresh", options.fresh, "start the device from empty storage");
    run->add_option("--trace", options.tracePath, "write the trace of the session to this file (JSON Lines)");
    run->add_option("--summary-json", options.summaryJsonPath, "write the summary to this file as JSON");
    run->add_option("--seed", options.seed, "override the scenario's seed");
    run->add_option("--duration", options.duration, "override the scenario's duration, in real seconds")
        ->check(CLI::NonNegativeNumber);
    run->add_flag("--quiet", options.quiet, "print only the summary");
    run->add_flag("--strict", options.strict, "exit with code 1 when a session check fails");
    CLI11_PARSE(app, argc, argv);

    options.colour = isatty(fileno(stdout)) != 0;
    return gamesim::RunSession(options, stdout, stderr);
}
