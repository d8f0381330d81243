/*
 * Plays one session on a device's stored state and writes out what came of it. The scenario, the
 * outputs, the JVM (when chosen) and the page are settled first, and each ends the run with code 2
 * if it cannot be used; the store comes after them because --fresh empties it. The result then
 * feeds the timeline and summary, the trace file, the pictures and the JSON summary, in that
 * order. A write that fails ends the run there, and the outputs after it are not written.
 */
#include "gamesim/commands/run_command.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "gamesim/commands/output_paths.h"
#include "gamesim/report/pictures.h"
#include "platform/engine/memory_key_value_store.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "sim/jvm/stand_in_java_vm.h"

namespace gamesim {

namespace {

// Opens an output file of the run (nothing to do for an empty path) without emptying it yet,
// so a run that stops before it plays leaves an earlier file as it was; false after saying
// why it cannot be written.
bool OpenOutput(const std::string& path, std::ofstream& file, std::FILE* err) {
    // The file stays closed here, which is how StartOver later knows that this output was not
    // asked for.
    if (path.empty()) return true;
    file.open(path, std::ios::binary | std::ios::app);
    if (file) return true;
    std::error_code ignored;
    // Made absolute because a bare `out.json` has an empty parent path; as `/work/out.json` its
    // folder can be tested and named in the message.
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    if (!std::filesystem::is_directory(full.parent_path(), ignored)) {
        std::fprintf(err, "gamesim: %s: no such directory\n", full.parent_path().string().c_str());
    } else {
        std::fprintf(err, "gamesim: %s: cannot be written\n", full.string().c_str());
    }
    return false;
}

// The session has played: an opened output is emptied for its new contents.
bool StartOver(std::ofstream& file, const std::string& path) {
    if (!file.is_open()) return false;
    // An open stream refuses a second open, so the one made for appending has to be closed first.
    file.close();
    file.open(path, std::ios::binary | std::ios::trunc);
    return true;  // a failure shows when the contents are flushed
}

}  // namespace

int RunSession(const RunOptions& options, std::FILE* out, std::FILE* err) {
    sim::Scenario scenario;
    if (options.scenarioPath.empty()) {
        scenario = sim::DefaultScenario();
    } else {
        sim::ScenarioLoad load = sim::LoadScenarioFile(options.scenarioPath);
        if (!load) {
            std::fprintf(err, "gamesim: %s\n", load.error.c_str());
            return 2;
        }
        scenario = std::move(*load.scenario);
    }
    // Applied after the scenario is loaded, so the seed and duration given as options win over the
    // file's or the default's.
    if (options.seed) scenario.seed = *options.seed;
    if (options.duration) scenario.duration = *options.duration;

    // Tried before the run, so an output that cannot be written stops it before the store is touched.
    if (auto error = UnwritableOutput({{"--trace", options.tracePath},
                                       {"--summary-json", options.summaryJsonPath},
                                       {"--html", options.htmlPath},
                                       {"--perfetto", options.perfettoPath}})) {
        std::fprintf(err, "gamesim: %s\n", error->c_str());
        return 2;
    }
    std::ofstream traceFile, summaryFile;
    if (!OpenOutput(options.tracePath, traceFile, err) || !OpenOutput(options.summaryJsonPath, summaryFile, err)) return 2;

    // Started before the store is touched, so a JVM that cannot start leaves it as it was.
    if (options.java == JavaChoice::Jvm) {
        if (const sim::JavaVmStart& vm = sim::StandInJavaVm(); vm.vm == nullptr) {
            std::fprintf(err, "gamesim: --java jvm: %s\n", vm.error.c_str());
            return 2;
        }
    }

    if (std::string error; !report::PicturesCanBeMade(options.htmlPath, error)) {
        std::fprintf(err, "gamesim: %s\n", error.c_str());
        return 2;
    }

    std::unique_ptr<engine::KeyValueStore> store;
    // This store lives only as long as the call: nothing of the device is left for a later run.
    if (options.storePath == ":memory:") {
        store = std::make_unique<engine::MemoryKeyValueStore>();
    } else {
        using Store = engine::SqliteKeyValueStore;
        // A damaged store is replaced only under --fresh; otherwise it is refused, and the message
        // names --fresh as the way on.
        auto opened = Store::Open(options.storePath, options.fresh ? Store::OnDamage::StartOver : Store::OnDamage::Refuse);
        if (!opened) {
            const bool damaged = opened.refusal == Store::Refusal::Damaged;
            std::fprintf(err, "gamesim: %s%s\n", opened.error.c_str(),
                         damaged ? "; nothing was changed; --fresh starts the device over from empty storage" : "");
            return 2;
        }
        for (const auto& warning : opened.warnings) std::fprintf(err, "gamesim: %s\n", warning.c_str());
        store = std::move(opened.store);
    }
    // An undamaged store opens with its old contents, so --fresh has to empty it here. Saving at
    // once shows a store that cannot be written before the session is played.
    if (options.fresh) {
        store->DeleteAll();
        if (!store->Save()) {
            std::fprintf(err, "gamesim: cannot empty the store %s: %s\n", options.storePath.c_str(), store->LastError().c_str());
            return 2;
        }
    }

    std::unique_ptr<SessionResult> result =
        PlaySession(*store, scenario, {options.scenarioPath, options.storePath}, options.java);
    if (!options.quiet) result->report->PrintTimeline(out, options.colour);
    result->report->PrintSummary(out, options.colour);

    if (StartOver(traceFile, options.tracePath)) {
        result->trace.WriteJsonLines(traceFile);
        // Buffered text may not have reached the disk yet; without the flush, a full disk would go
        // unseen by the test below.
        traceFile.flush();
        if (!traceFile) {
            std::fprintf(err, "gamesim: %s: writing the trace failed\n", options.tracePath.c_str());
            return 2;
        }
    }
    // Drawn from the records in memory, so the pictures do not need --trace.
    if (!options.htmlPath.empty() || !options.perfettoPath.empty()) {
        std::string error;
        if (!report::WriteSessionPictures(result->trace.Records(), scenario.name, options.htmlPath, options.perfettoPath, error)) {
            std::fprintf(err, "gamesim: %s\n", error.c_str());
            return 2;
        }
    }
    if (StartOver(summaryFile, options.summaryJsonPath)) {
        summaryFile << result->report->Summary().ToJson().dump(2) << '\n';
        summaryFile.flush();
        if (!summaryFile) {
            std::fprintf(err, "gamesim: %s: writing the summary failed\n", options.summaryJsonPath.c_str());
            return 2;
        }
    }
    // Worked out after the outputs are written: a breach under --strict changes the exit code, not
    // what is saved. It also has to come before the release below, which leaves `result` null.
    const int code = options.strict && !result->report->Breaches().empty() ? 1 : 0;
    // Only the result is given up to the process's end; the store and the output streams are still
    // destroyed on return.
    if (options.processEndsAfter) static_cast<void>(result.release());
    return code;
}

}  // namespace gamesim
