/*
 * Carries out the commands that play a study, merge its shards and summarise results. Playing
 * loads the study, checks the options, opens or creates the results file, plays the devices not
 * yet committed and then reads the summary back from that file. Merging checks that the shard
 * files belong together and are complete before it writes one file in their place. The results
 * file is the shared state: resuming, exporting and summarising all go by what is committed in it.
 * Refusals return 2, and a batch or merge that breaks off while under way returns 1.
 */
#include "gamesim/commands/batch_command.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "gamesim/batch/progress_line.h"
#include "gamesim/export/export_folder.h"
#include "gamesim/commands/output_paths.h"
#include "gamesim/report/page_html.h"
#include "gamesim/results/results_file.h"
#include "gamesim/batch/shard.h"
#include "gamesim/batch/study.h"
#include "gamesim/batch/study_text.h"
#include "gamesim/results/segment_summary.h"
#include "gamesim/results/study_summary.h"
#include "gamesim/batch/worker_pool.h"
#include "gamesim/report/pictures.h"

namespace gamesim::batch {

namespace {

namespace fs = std::filesystem;

// "interstitial interval" -> "interstitial_interval": a file name on any system.
std::string FileStem(const std::string& name) {
    std::string stem;
    // The cast matters: std::isalnum is undefined for negative values, which bytes of non-ASCII
    // text can be where char is signed. Each such byte is judged on its own, so one accented
    // letter may become several underscores.
    for (char c : name) stem += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return stem.empty() ? "study" : stem;
}

// The file lands beside the study file. A study named "a b" gives "a_b.db", and shard 1 of 4 gives
// "a_b.shard-1-of-4.db", so shards played in one folder do not share a file.
std::string DefaultOutPath(const BatchOptions& options, const Study& study, const Shard& shard) {
    std::string file = FileStem(study.name);
    if (shard.count > 1) file += fmt::format(".shard-{}-of-{}", shard.index, shard.count);
    return (fs::path(options.studyPath).parent_path() / (file + ".db")).string();
}

// What the results file records about its study. OpenOut and RunMerge compare the hash, version
// and shard numbers set here to decide whether rows belong together.
results::StudyInfo InfoOf(const Study& study, const Shard& shard) {
    results::StudyInfo info;
    info.name = study.name;
    info.text = RedactedStudyText(study.text);
    // Taken from the study as loaded, not worked out from the redacted text above, so it still
    // matches when the same study file is loaded again.
    info.hash = study.hash;
    info.version = results::ProgramVersion();
    info.seed = static_cast<int64_t>(study.seed);
    info.devices = study.devices;
    // 0 stands for no limit, which a study may have only together with a horizon.
    info.sessionsPerDevice = study.sessionsPerDevice.value_or(0);
    info.horizonDays = study.horizonDays;
    info.scenarioText = RedactedStudyText(study.scenarioText);  // a scenario file may hold the key too
    info.variants = study.VariantNames();
    for (const Variant& variant : study.variants) info.remoteValues[variant.name] = study.ServedRemoteValues(variant);
    info.shardIndex = shard.index;
    info.shardCount = shard.count;
    info.guard = study.guard;
    info.detect = study.detect;
    return info;
}

// Returns the exit status 2, so that a caller can report and leave in one statement.
int Refuse(std::FILE* err, const std::string& text) {
    std::fprintf(err, "gamesim: %s\n", text.c_str());
    return 2;
}

// An existing results file is gone on with (--resume), started over (--force, the same study
// only) or refused. A file that holds nothing a study could lose (its making cut short) is made
// anew by either.
std::unique_ptr<results::ResultsFile> OpenOut(const std::string& path, const results::StudyInfo& info, const BatchOptions& options,
                                              std::string& error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return results::ResultsFile::Create(path, info, error);
    // Asked before the file is opened as results, since one without a study has no hash or shard
    // to compare. Even here a flag is needed before the file is replaced.
    if (results::ResultsFile::HoldsNoStudy(path)) {
        if (options.resume || options.force) return results::ResultsFile::Create(path, info, error);
        error = path + " holds no study (a results file whose making was cut short, or an empty file): --resume or --force "
                       "makes it anew; nothing was written";
        return nullptr;
    }
    // Opened to write only to go on with it; until then nothing in it is changed.
    std::unique_ptr<results::ResultsFile> existing = results::ResultsFile::Open(path, error, /*readOnly=*/!options.resume);
    if (!existing) {
        error += "; nothing was written";
        return nullptr;
    }
    const results::StudyInfo& held = existing->Info();
    // Checked before --force is looked at, so --force cannot wipe the results of another study;
    // the same goes for another shard below.
    if (held.hash != info.hash) {
        error = fmt::format("{} holds the results of another study (\"{}\", {}); nothing was written", path, held.name, held.hash);
        return nullptr;
    }
    if (held.shardIndex != info.shardIndex || held.shardCount != info.shardCount) {
        error = fmt::format("{} holds shard {}/{} of this study, not {}/{}; nothing was written", path, held.shardIndex,
                            held.shardCount, info.shardIndex, info.shardCount);
        return nullptr;
    }
    if (options.resume) {
        // Rows of two program versions are two experiments, not one.
        if (held.version != info.version) {
            error = fmt::format("{} holds rows of {}, and this is {}: --resume would mix two versions (--force starts over); "
                                "nothing was written",
                                path, held.version, info.version);
            return nullptr;
        }
        // Opened for writing above, with its committed rows kept; RunBatch skips those devices.
        return existing;
    }
    if (options.force) {
        // The old file is closed before a new one is made at the same path.
        existing.reset();
        return results::ResultsFile::Create(path, info, error);
    }
    // Neither flag was given: results of the same study are left alone until the user chooses.
    error = path + " already holds results of this study: --resume goes on from them, --force starts over";
    return nullptr;
}

// Devices of `file` whose analytics export is not in it, as a refusal; none when every one's is.
std::optional<std::string> UnexportedDevices(const results::ResultsFile& file, const std::string& hint) {
    std::string error;
    const auto exported = file.ExportedDevices(error);
    if (!exported) return error;
    // With 10 devices committed and 7 of them exported, 3 are missing. A file just created has
    // none of either and passes.
    const size_t missing = file.CommittedDevices().size() - exported->size();
    if (missing == 0) return std::nullopt;
    return fmt::format("{} holds {} device(s) played without --export-analytics, whose analytics events are not in it: {}; "
                       "nothing was written",
                       file.Path(), missing, hint);
}

// False once the failure has been printed, so callers only need to return their status. The rows
// in the results file are not touched by it.
bool WriteExport(const std::string& dir, const results::ResultsFile& file, bool quiet, std::FILE* err) {
    std::string error;
    const auto written = exporting::WriteExportFolder(dir, file, error);
    if (!written) {
        std::fprintf(err, "gamesim: the analytics export was not written: %s\n", error.c_str());
        return false;
    }
    if (!quiet) {
        std::fprintf(err, "gamesim: analytics export in %s: %zu events in %zu file(s)\n", dir.c_str(), written->rows,
                     written->files);
    }
    return true;
}

void PrintSummary(const results::StudySummaryModel& model, std::FILE* out) {
    std::fputs(results::StudySummaryText(model).c_str(), out);
    // Flushed at once so the summary comes out before the messages that follow on the error
    // stream.
    std::fflush(out);
}

}  // namespace

// The options are checked before OpenOut, the first step that may create or replace the results
// file, so a bad option costs no results and is found before any device is played.
int RunBatch(const BatchOptions& options, std::FILE* out, std::FILE* err) {
    StudyLoad load = LoadStudyFile(options.studyPath);
    if (!load) return Refuse(err, load.error);
    // A reference into `load`, which therefore has to live until the end of the run; the workers
    // read the study through it too.
    const Study& study = *load.study;
    ShardChoice choice = ChooseShard(options.shard);
    if (!choice.shard) return Refuse(err, choice.error);
    const Shard& shard = *choice.shard;
    if (options.jobs && (*options.jobs < 1 || *options.jobs > kMostJobs)) {
        return Refuse(err, fmt::format("--jobs: expected a whole number from 1 to {}, got {}", kMostJobs, *options.jobs));
    }
    if (options.resume && options.force) {
        return Refuse(err, "--resume and --force: give one of them (--resume goes on from the results file, --force starts it over)");
    }
    const std::string outPath = options.outPath.empty() ? DefaultOutPath(options, study, shard) : options.outPath;
    if (auto error = UnwritableOutput({{"--out", outPath}, {"--html", options.htmlPath}, {"--summary-json", options.summaryJsonPath}}))
        return Refuse(err, *error);
    if (std::string error; !report::PicturesCanBeMade(options.htmlPath, error)) return Refuse(err, error);
    const bool exporting = !options.exportDir.empty();
    if (exporting) {
        if (auto problem = exporting::ExportFolderProblem(options.exportDir, study.VariantNames(), {shard.index, shard.count})) {
            return Refuse(err, *problem);
        }
    }
    if (!shard.from.empty()) std::fprintf(err, "gamesim: shard %d/%d, from %s\n", shard.index, shard.count, shard.from.c_str());

    std::string error;
    std::unique_ptr<results::ResultsFile> file = OpenOut(outPath, InfoOf(study, shard), options, error);
    if (!file) return Refuse(err, error);
    // An export of part of the devices would look whole: the devices played without it would be missing.
    if (exporting) {
        // Can only refuse a file that is being resumed: one newly made or started over holds no
        // devices yet.
        if (auto problem = UnexportedDevices(*file, "--force starts over, or run without --export-analytics")) {
            return Refuse(err, *problem);
        }
    }

    // Resuming rests on this: if the shard holds devices 0 to 4 and the file has 0 and 2, then 1,
    // 3 and 4 are played. For a new file the set is empty. The list is built in rising order,
    // which is also the order of commits.
    const std::set<int> committed = file->CommittedDevices();
    std::vector<int> devices;
    for (int d = 0; d < study.devices; ++d) {
        if (shard.Holds(d) && !committed.count(d)) devices.push_back(d);
    }
    const int jobs = options.jobs.value_or(AvailableCores());
    if (!options.quiet) {
        const std::string each =
            study.horizonDays ? fmt::format("app starts over {} days each, until the player churns", *study.horizonDays)
                              : fmt::format("{} sessions each", static_cast<long>(*study.sessionsPerDevice) * static_cast<long>(study.variants.size()));
        // The worker count is cut to the number of devices as PlayOnWorkers does it, so 8 jobs for
        // 3 devices are announced as 3.
        std::fprintf(err, "gamesim: %zu devices to play (%zu already in %s), %s, on %d worker process(es)\n", devices.size(),
                     committed.size(), outPath.c_str(), each.c_str(), std::min<int>(jobs, std::max<int>(1, static_cast<int>(devices.size()))));
    }
    ProgressLine progress(options.progress && !options.quiet ? err : nullptr, static_cast<long>(devices.size()));
    std::string commitError;
    // The commit callback runs on the pool's commit thread and fills commitError, which is read
    // only after this call has returned and that thread is done. Progress is counted on the
    // calling thread and needs no lock.
    const PoolRun run = PlayOnWorkers(
        study, devices, jobs,
        [&](const std::vector<const results::DeviceRows*>& group) { return file->Commit(group, commitError); },
        [&](const results::DeviceRows& rows) { progress.Add(static_cast<long>(rows.sessions.size())); }, exporting);
    progress.Finish();
    // When a commit fails the pool reports no text of its own, so the message is taken from
    // commitError first. What was committed before the stop stays in the file for --resume.
    if (!run.ok || !commitError.empty()) {
        std::fprintf(err, "gamesim: the batch stopped: %s\n", commitError.empty() ? run.error.c_str() : commitError.c_str());
        std::fprintf(err, "gamesim: %zu devices are committed in %s; run again with --resume to go on\n",
                     file->CommittedDevices().size(), outPath.c_str());
        if (exporting) std::fprintf(err, "gamesim: the analytics export is written once every device is in\n");
        return 1;
    }
    // Summarised from the file, not from the rows just played, so devices committed by earlier
    // runs count as well.
    const auto model = results::SummariseStudy(*file, error);
    if (!model) return Refuse(err, error);
    PrintSummary(*model, out);
    if (!options.quiet) std::fprintf(err, "gamesim: results in %s\n", outPath.c_str());
    // From here on the results are already stored: a failing export, page or JSON file changes the
    // exit status but loses no rows.
    if (exporting && !WriteExport(options.exportDir, *file, options.quiet, err)) return 1;
    if (!options.htmlPath.empty() && !report::WriteStudyPage(*model, options.htmlPath, error)) return Refuse(err, error);
    if (!options.summaryJsonPath.empty() &&
        !report::WriteTextFile(options.summaryJsonPath, results::StudySummaryJson(*model).dump(2) + "\n", error)) {
        return Refuse(err, error);
    }
    return 0;
}

// Every check on the shard files comes before the first write, so a refusal leaves an existing
// output file as it was. The merged file is built under another name and replaces the output only
// when complete.
int RunMerge(const std::string& outPath, const std::vector<std::string>& shardPaths, bool force, std::FILE* out,
             std::FILE* err, const std::string& exportDir) {
    std::error_code ec;
    if (shardPaths.empty()) return Refuse(err, "merge: give the shard files to merge after OUT");
    if (fs::exists(outPath, ec) && !force) return Refuse(err, outPath + " already exists: --force replaces it");
    if (auto error = UnwritableOutput({{"OUT", outPath}})) return Refuse(err, *error);
    std::vector<std::unique_ptr<results::ResultsFile>> shards;
    for (const std::string& path : shardPaths) {
        std::string error;
        auto file = results::ResultsFile::Open(path, error);
        if (!file) return Refuse(err, error + "; nothing was written");
        shards.push_back(std::move(file));
    }
    // The first file given is the measure for the others; it need not be shard 0.
    const results::StudyInfo& first = shards.front()->Info();
    std::map<int, const results::ResultsFile*> byIndex;
    for (const auto& shard : shards) {
        const results::StudyInfo& info = shard->Info();
        if (info.hash != first.hash) {
            return Refuse(err, fmt::format("{} holds another study (\"{}\", {}) than {} (\"{}\", {}); nothing was written",
                                           shard->Path(), info.name, info.hash, shards.front()->Path(), first.name, first.hash));
        }
        // Rows of two program versions are two experiments, not one.
        if (info.version != first.version) {
            return Refuse(err, fmt::format("{} holds rows of {}, but {} of {}: shards of two versions do not merge; nothing was written",
                                           shard->Path(), info.version, shards.front()->Path(), first.version));
        }
        if (info.shardCount != first.shardCount) {
            return Refuse(err, fmt::format("{} is shard {}/{}, but {} is one of {} shards; nothing was written", shard->Path(),
                                           info.shardIndex, info.shardCount, shards.front()->Path(), first.shardCount));
        }
        // When the index is already taken, emplace changes nothing and `it` points to the earlier
        // file, so the message can name both.
        auto [it, fresh] = byIndex.emplace(info.shardIndex, shard.get());
        if (!fresh) {
            return Refuse(err, fmt::format("shard {}/{} is given twice: {} and {}; nothing was written", info.shardIndex,
                                           info.shardCount, it->second->Path(), shard->Path()));
        }
    }
    std::string missing;
    // Indexes start at 0: with shards 0 and 2 of 4 given, the message lists 1/4, 3/4.
    for (int i = 0; i < first.shardCount; ++i) {
        if (!byIndex.count(i)) missing += fmt::format("{}{}/{}", missing.empty() ? "" : ", ", i, first.shardCount);
    }
    if (!missing.empty()) return Refuse(err, "shard(s) " + missing + " missing; nothing was written");
    // Checked before merging, so that an export that cannot be complete stops the command while
    // the output is still untouched.
    if (!exportDir.empty()) {
        if (auto problem = exporting::ExportFolderProblem(exportDir, first.variants)) return Refuse(err, *problem);
        for (const auto& shard : shards) {
            if (auto problem = UnexportedDevices(*shard, "play the shard again with --export-analytics (and --force)")) {
                return Refuse(err, *problem);
            }
        }
    }
    for (const auto& [index, shard] : byIndex) {
        const size_t done = shard->CommittedDevices().size();
        // Having every shard is not enough, as one may have been stopped halfway. Each is measured
        // against its own share of the devices, not the whole study's.
        if (static_cast<int>(done) != shard->Info().ShardDevices()) {
            return Refuse(err, fmt::format("{}: shard {}/{} is not finished ({} of {} devices); run it again with --resume; "
                                           "nothing was written",
                                           shard->Path(), index, first.shardCount, done, shard->Info().ShardDevices()));
        }
    }

    // The rows of all shards are held in memory together, so a merge needs room for the whole
    // study.
    std::vector<results::DeviceRows> devices;
    for (const auto& shard : shards) {
        std::string error;
        auto rows = shard->Devices(error);
        if (!rows) return Refuse(err, error + "; nothing was written");
        for (results::DeviceRows& each : *rows) devices.push_back(std::move(each));
    }
    // Puts the devices in one order whatever order the shard files were given in, the rising order
    // in which an unsharded batch commits them.
    std::sort(devices.begin(), devices.end(), [](const results::DeviceRows& a, const results::DeviceRows& b) { return a.device < b.device; });
    // Taken only now: growing or sorting `devices` would leave earlier pointers on the wrong rows
    // or on freed memory.
    std::vector<const results::DeviceRows*> pointers;
    for (const results::DeviceRows& rows : devices) pointers.push_back(&rows);

    results::StudyInfo info = first;
    info.text = RedactedStudyText(first.text);  // a shard of an earlier build may hold the key
    info.scenarioText = RedactedStudyText(first.scenarioText);
    // The merged file counts as shard 0 of 1, a whole study, so it is later summarised against all
    // devices.
    info.shardIndex = 0;
    info.shardCount = 1;
    // Written beside and moved into place, so a merge that fails or is killed leaves no half file.
    const std::string partial = outPath + ".partial";
    std::string error;
    {
        // The block around this closes the finished file before it is renamed. On failure it is
        // closed by hand, so that the partial file can be removed.
        auto merged = results::ResultsFile::Create(partial, info, error);
        if (!merged || !merged->Commit(pointers, error)) {
            merged.reset();
            fs::remove(partial, ec);
            std::fprintf(err, "gamesim: %s\n", error.c_str());
            return 1;
        }
    }
    // SQLite looks for these side files by the database's name. One left from the replaced file
    // could be taken for the new file's own, so they go before the rename.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(outPath + suffix, ec);
    // The partial file lies in the same folder, so this is a rename within one file system and
    // replaces an existing output in one step.
    fs::rename(partial, outPath, ec);
    if (ec) {
        fs::remove(partial, ec);
        std::fprintf(err, "gamesim: %s: cannot be written: %s\n", outPath.c_str(), ec.message().c_str());
        return 1;
    }
    // Opened again from its final place, so the summary and the export show what was really
    // stored.
    auto merged = results::ResultsFile::Open(outPath, error);
    std::optional<results::StudySummaryModel> model;
    if (merged) model = results::SummariseStudy(*merged, error);
    if (!model) {
        std::fprintf(err, "gamesim: %s\n", error.c_str());
        return 1;
    }
    PrintSummary(*model, out);
    if (!exportDir.empty() && !WriteExport(exportDir, *merged, false, err)) return 1;
    return 0;
}

int RunSummary(const std::vector<std::string>& paths, bool json, std::FILE* out, std::FILE* err, const std::string& by) {
    // A single file goes to the overload below, which also knows --by and tells when the batch is
    // unfinished.
    if (paths.size() == 1) return RunSummary(paths.front(), json, out, err, by);
    if (!by.empty()) return Refuse(err, "summary: --by takes one results file");
    std::string error;
    std::vector<std::unique_ptr<results::ResultsFile>> files;
    std::vector<const results::ResultsFile*> pointers;
    for (const std::string& path : paths) {
        // The files stay open in this vector because the summary reads them through the plain
        // pointers beside it.
        files.push_back(results::ResultsFile::Open(path, error));
        if (!files.back()) return Refuse(err, error);
        pointers.push_back(files.back().get());
    }
    const auto model = results::SummariseStudies(pointers, error);
    if (!model) return Refuse(err, error);
    if (json) {
        std::fputs((results::StudySummaryJson(*model).dump(2) + "\n").c_str(), out);
        return 0;
    }
    PrintSummary(*model, out);
    return 0;
}

int RunSummary(const std::string& path, bool json, std::FILE* out, std::FILE* err, const std::string& by) {
    std::string error;
    auto file = results::ResultsFile::Open(path, error);
    if (!file) return Refuse(err, error);
    // A split by segment is printed on its own and returns here, without the note on unfinished
    // batches further down.
    if (!by.empty()) {
        const auto segmented = results::SummariseBy(*file, by, error);
        if (!segmented) return Refuse(err, error);
        // The temporary strings live until the end of this whole statement, so the pointers from
        // c_str() hold while fputs runs.
        std::fputs(json ? (results::SegmentedSummaryJson(*segmented).dump(2) + "\n").c_str() : results::SegmentedSummaryText(*segmented).c_str(),
                   out);
        return 0;
    }
    const auto model = results::SummariseStudy(*file, error);
    if (!model) return Refuse(err, error);
    if (json) {
        // The JSON says how many devices are in; the text says it in words.
        std::fputs((results::StudySummaryJson(*model).dump(2) + "\n").c_str(), out);
        return 0;
    }
    // Compared with the devices of the file's own shard, so a finished shard of a larger study
    // gets no note.
    if (static_cast<int>(model->devicesIn) != file->Info().ShardDevices()) {
        std::fprintf(out, "(the batch is not finished: %zu of %d devices are in)\n", model->devicesIn, file->Info().ShardDevices());
    }
    PrintSummary(*model, out);
    return 0;
}

}  // namespace gamesim::batch
