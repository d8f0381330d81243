#pragma once
// What the picture tests share: shipped scenarios played into a trace, the trace written and
// read back, and a small results file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gamesim/results/results_file.h"
#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "support/shipped_scenarios.h"

namespace report_test {

using test_support::Shipped;

inline std::vector<std::string> ShippedNames() {
    std::vector<std::string> names;
    for (const auto& file : test_support::ShippedFiles()) names.push_back(file.stem().string());
    return names;
}

inline std::string Printed(const gamesim::SessionReport& report, bool timeline) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (timeline) report.PrintTimeline(out, false);
    report.PrintSummary(out, false);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("gamesim_report_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A results file of `devices` devices under two variants, the second earning about 20 % more.
inline void WriteResults(const std::string& path, int devices) {
    gamesim::results::StudyInfo info;
    info.name = "two variants";
    info.text = "{}";
    info.hash = "test";
    info.version = "gamesim test";
    info.seed = 3;
    info.devices = devices;
    info.sessionsPerDevice = 2;
    info.variants = {"control", "more"};
    std::string error;
    auto file = gamesim::results::ResultsFile::Create(path, info, error);
    ASSERT_TRUE(file) << error;
    for (int d = 0; d < devices; ++d) {
        gamesim::results::DeviceRows rows;
        rows.device = d;
        for (const std::string& variant : info.variants) {
            for (int s = 1; s <= 2; ++s) {
                gamesim::results::SessionRow r;
                r.variant = variant;
                r.device = d;
                r.session = s;
                r.duration = 300.0 + 10.0 * (d % 7);
                r.revenueInterstitial = 0.01 * (1 + d % 5) * (variant == "more" ? 1.2 : 1.0);
                r.interstitialShown = 2 + d % 3;
                r.rewardedShown = d % 2;
                rows.sessions.push_back(r);
            }
        }
        ASSERT_TRUE(file->Commit(rows, error)) << error;
    }
}

}  // namespace report_test
