#pragma once
// A scratch folder for study files and results, and the study commands run with their
// output captured.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamesim/commands/batch_command.h"
#include "gamesim/results/results_file.h"
#include "support/read_and_close.h"

namespace gamesim::batch::testing {

// Small enough to play many times over: six devices, two app starts each, two variants
// (the second the same as the first), short sessions on the built-in scenario.
inline const char* kSmallStudy = R"({
  "name": "small", "seed": 3, "devices": 6, "sessions_per_device": 2,
  "population": {
    "duration": {"uniform": [30, 70]},
    "hours_between_sessions": {"exponential": {"mean": 1}},
    "internet_offline_share": 0.2,
    "mediation.interstitial.fill": {"uniform": [0.3, 1.0]},
    "banner.fill": {"choice": {"values": [0.2, 0.9], "weights": [1, 3]}}
  },
  "variants": [{"name": "control"}, {"name": "same"}]
})";

// Agents over a horizon of 29 minutes, coming back within a minute or two (the return chance does not
// fall with the ads here): some churn, some are still playing when the horizon ends, some
// start offline.
inline const char* kAgentStudy = R"({
  "name": "agents", "seed": 9, "devices": 8, "horizon_days": 0.02,
  "scenario": {"player": {"model": "agent", "return": {"ad_load_elasticity": 0}}},
  "population": {
    "hours_between_sessions": {"exponential": {"mean": 0.02}},
    "internet_offline_share": 0.3,
    "player.return.base": {"beta": [20, 2]},
    "player.session.median": {"uniform": [40, 100]}
  },
  "variants": [{"name": "control"}, {"name": "interval_60", "remote_config": {"interstitialAd_Interval": 60}}]
})";

// The devices of a group of rows, in the group's order.
inline std::vector<int> DevicesOf(const std::vector<const results::DeviceRows*>& group) {
    std::vector<int> devices;
    for (const results::DeviceRows* rows : group) devices.push_back(rows->device);
    return devices;
}

class BatchTest : public ::testing::Test {
protected:
    BatchTest()
        : dir(std::filesystem::temp_directory_path() /
              ("gamesim_batch_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~BatchTest() override { std::filesystem::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    template <class Command>
    int Capture(Command command) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = command(out, err);
        stdoutText = ReadAndClose(out);
        stderrText = ReadAndClose(err);
        return code;
    }
    int Batch(BatchOptions options) {
        return Capture([&](std::FILE* out, std::FILE* err) { return RunBatch(options, out, err); });
    }
    // The study at `study` into `out`, quietly, on `jobs` workers.
    int Batch(const std::string& study, const std::string& out, int jobs = 2, const std::string& shard = "") {
        BatchOptions options;
        options.studyPath = study;
        options.outPath = out;
        options.jobs = jobs;
        options.shard = shard;
        options.quiet = true;
        return Batch(options);
    }
    int Merge(const std::string& out, const std::vector<std::string>& shards) {
        return Capture([&](std::FILE* o, std::FILE* e) { return RunMerge(out, shards, false, o, e); });
    }

    struct Rows {
        std::vector<results::SessionRow> sessions;
        std::vector<results::PlacementRow> placements;
        std::vector<results::DeviceOutcomeRow> outcomes;
        bool operator==(const Rows&) const = default;
    };
    static Rows RowsOf(const std::string& path) {
        std::string error;
        auto file = results::ResultsFile::Open(path, error);
        EXPECT_TRUE(file) << error;
        if (!file) return {};
        return {file->Sessions(), file->Placements(), file->Outcomes()};
    }


    std::filesystem::path dir;
    std::string stdoutText, stderrText;
};

}  // namespace gamesim::batch::testing
