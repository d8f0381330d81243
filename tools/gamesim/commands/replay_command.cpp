/*
 * Plays one device of a stored batch again under one variant and checks the result against the
 * rows the batch committed. The study, the scenario text and the device's draws all come from the
 * results file, so the replay starts from what the batch recorded. Options, output paths, stored
 * rows and the study's hash are checked first, and a refusal there returns before anything is
 * played. While the device plays, a callback prints app starts and writes the requested files; the
 * comparison at the end sets the exit code.
 */
#include "gamesim/commands/replay_command.h"

#include <algorithm>
#include <fstream>

#include <fmt/format.h>

#include "gamesim/batch/device_player.h"
#include "gamesim/commands/output_paths.h"
#include "gamesim/report/pictures.h"
#include "gamesim/results/results_file.h"

namespace gamesim {

namespace {

// Returns the exit code along with printing the message, so a caller can refuse in a single return
// statement.
int Refuse(std::FILE* err, const std::string& text) {
    std::fprintf(err, "gamesim: %s\n", text.c_str());
    return 2;
}

// The numbers are rounded for reading, so two rows that differ can print alike; the comparison in
// RunReplay uses the rows themselves.
std::string Row(const results::SessionRow& r) {
    return fmt::format("{:.3f} s, {:.6f} USD, {} forced ads, {:.3f} s behind ads, day {}, {}", r.duration, r.Revenue(), r.forcedAds,
                       r.adSeconds, r.startDay, r.endReason);
}

// The flush makes a failed write show in the stream's state before it is tested; a failed open
// leaves the same state, so one test covers both.
bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.flush();
    if (file) return true;
    error = path + ": cannot be written";
    return false;
}

}  // namespace

// Returns 0 when the replay equals the batch, 1 when it differs and 2 when it is refused or an
// output file fails.
int RunReplay(const ReplayOptions& options, std::FILE* out, std::FILE* err) {
    const bool writes = !options.tracePath.empty() || !options.htmlPath.empty() || !options.summaryJsonPath.empty();
    // The callback below runs per app start and truncates the trace and summary files each time,
    // so without K a later app start would replace an earlier one.
    if (writes && !options.session) return Refuse(err, "--trace, --html and --summary-json write one app start: give --session K");
    if (auto unwritable = UnwritableOutput({{"--trace", options.tracePath}, {"--summary-json", options.summaryJsonPath}}))
        return Refuse(err, *unwritable);
    std::string error;
    if (!report::PicturesCanBeMade(options.htmlPath, error)) return Refuse(err, error);

    auto file = results::ResultsFile::Open(options.resultsPath, error);
    if (!file) return Refuse(err, error);
    const results::StudyInfo& info = file->Info();
    // The position found here is used again further down to pick the variant from the parsed
    // study, so both lists must keep the same order.
    const auto variantAt = std::find(info.variants.begin(), info.variants.end(), options.variant);
    if (variantAt == info.variants.end()) {
        std::string names;
        for (const std::string& v : info.variants) names += (names.empty() ? "" : ", ") + v;
        return Refuse(err, fmt::format("{}: no variant \"{}\" (its variants: {})", options.resultsPath, options.variant, names));
    }
    const std::optional<results::DeviceRows> stored = file->Device(options.device, error);
    // An empty result has two meanings: with an error text the read failed, without one the device
    // is simply not in this file.
    if (!stored && !error.empty()) return Refuse(err, error);
    if (!stored) {
        return Refuse(err, fmt::format("{}: device {} is not in it (the study has devices 0 to {}; this file holds {} of them)",
                                       options.resultsPath, options.device, info.devices - 1, file->CommittedDevices().size()));
    }
    // The device's stored rows cover its variants together, while the replay plays just one.
    // Copying in stored order matters, because sessions are later compared by position.
    results::DeviceRows batch;
    for (const auto& r : stored->sessions) {
        if (r.variant == options.variant) batch.sessions.push_back(r);
    }
    for (const auto& p : stored->placements) {
        if (p.variant == options.variant) batch.placements.push_back(p);
    }
    for (const auto& o : stored->outcomes) {
        if (o.variant == options.variant) batch.outcomes.push_back(o);
    }
    // Exactly one outcome is required, since it supplies the draws, the number of app starts and
    // the row compared at the end.
    if (batch.outcomes.size() != 1) return Refuse(err, fmt::format("{}: device {} has no outcome under \"{}\"", options.resultsPath, options.device, options.variant));
    const results::DeviceOutcomeRow& outcome = batch.outcomes.front();
    // App starts count from 1: for a device that played 3, both 0 and 4 are refused.
    if (options.session && (*options.session < 1 || *options.session > outcome.appStarts)) {
        return Refuse(err, fmt::format("--session: device {} played app starts 1 to {} under \"{}\"", options.device, outcome.appStarts,
                                       options.variant));
    }

    // The study as the batch read it: its own text and its scenario file's, as stored.
    const std::string source = options.resultsPath + " (its study)";
    batch::StudyLoad load = batch::ParseStudy(info.text, source, ".", info.scenarioText);
    if (!load) return Refuse(err, load.error);
    const batch::Study& study = *load.study;
    // A study whose key was redacted before it was stored cannot give its hash back; the key
    // plays no part in what a session draws, so its rows still can be.
    const bool redacted = info.text.find("\"<redacted>\"") != std::string::npos ||
                          info.scenarioText.find("\"<redacted>\"") != std::string::npos;
    // A different hash means the stored text no longer reads as the study the batch played, so
    // differing rows would say nothing about the replay.
    if (!redacted && study.hash != info.hash) {
        return Refuse(err, fmt::format("{}: its study reads back as {}, not {} as stored; nothing was played", options.resultsPath,
                                       study.hash, info.hash));
    }
    // With exceptions turned off, malformed text becomes a discarded JSON value instead of a
    // throw, and is handed to PlanDevice as it is.
    const nlohmann::json draws = nlohmann::json::parse(outcome.draws, nullptr, false);
    const batch::DevicePlan plan = batch::PlanDevice(study, options.device, draws);
    if (!plan.error.empty()) return Refuse(err, plan.error);
    const batch::Variant& variant = study.variants[static_cast<size_t>(variantAt - info.variants.begin())];

    std::fprintf(out, "== replay of device %d under \"%s\" (study \"%s\", %s) ==\n", options.device, options.variant.c_str(),
                 info.name.c_str(), info.hash.c_str());
    std::fprintf(out, "draws: %s\n", outcome.draws.c_str());
    results::DeviceRows replayed;
    replayed.device = options.device;
    std::string writeError;
    // The --session choice is not passed on to PlayVariant; it only limits what the callback
    // prints and writes. The rows gathered in `replayed` are compared as a whole either way.
    batch::PlayVariant(study, plan, options.device, variant, replayed,
                       [&](int session, engine::UtcTime, const SessionResult& result, const results::SessionRow& row) {
                           if (options.session && session != *options.session) return;
                           std::fprintf(out, "\n-- app start %d: %s --\n", session, Row(row).c_str());
                           result.report->PrintSummary(out, false);
                           if (!options.tracePath.empty()) {
                               std::ofstream trace(options.tracePath, std::ios::binary | std::ios::trunc);
                               result.trace.WriteJsonLines(trace);
                               trace.flush();
                               // The callback returns nothing, so a failure is kept in
                               // `writeError` and reported once playing is over; a later failure
                               // replaces an earlier one.
                               if (!trace) writeError = options.tracePath + ": writing the trace failed";
                           }
                           if (!options.summaryJsonPath.empty()) {
                               std::string e;
                               if (!WriteText(options.summaryJsonPath, result.report->Summary().ToJson().dump(2) + "\n", e)) writeError = e;
                           }
                           if (!options.htmlPath.empty()) {
                               std::string e;
                               const std::string name = fmt::format("{}, device {}, {}, app start {}", info.name, options.device,
                                                                    options.variant, session);
                               if (!report::WriteSessionPictures(result.trace.Records(), name, options.htmlPath, "", e)) writeError = e;
                           }
                       });
    // Comes before the comparison: when an output file failed, the exit code is 2 and no verdict
    // on the rows is printed.
    if (!writeError.empty()) return Refuse(err, writeError);

    const results::DeviceOutcomeRow& again = replayed.outcomes.front();
    std::fprintf(out, "\n%d app start%s on %d day%s, the last on day %d; %s\n", again.appStarts, again.appStarts == 1 ? "" : "s",
                 again.daysActive, again.daysActive == 1 ? "" : "s", again.lastStartDay, again.churned ? "then churned" : "did not churn");
    int differing = 0;
    // Runs to the longer of the two lists. If the batch has 3 sessions and the replay 2, index 2
    // has no `b`, and app start 3 is reported as one the replay did not play.
    for (size_t i = 0; i < std::max(batch.sessions.size(), replayed.sessions.size()); ++i) {
        const results::SessionRow* a = i < batch.sessions.size() ? &batch.sessions[i] : nullptr;
        const results::SessionRow* b = i < replayed.sessions.size() ? &replayed.sessions[i] : nullptr;
        if (a && b && *a == *b) continue;
        ++differing;
        std::fprintf(out, "app start %zu differs: the batch %s, the replay %s\n", i + 1, a ? Row(*a).c_str() : "did not play it",
                     b ? Row(*b).c_str() : "did not play it");
    }
    // Placements and the outcome are compared only as a whole, so a difference there is not
    // itemised as one in a session is.
    const bool same = differing == 0 && batch.placements == replayed.placements && outcome == again;
    if (same) {
        std::fprintf(out, "every row equals the batch's\n");
        return 0;
    }
    // With `differing` at 0 no line above has named a difference, so the message says where it
    // must lie.
    std::fprintf(out, "the replay differs from the batch%s\n", differing ? "" : " (in its placements or its outcome)");
    return 1;
}

}  // namespace gamesim
