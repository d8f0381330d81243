#pragma once
// The scenarios the game ships with (scenarios/*.json), as the tests play them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/scenario/scenario.h"

namespace test_support {

// Every shipped scenario file, in the folder's order.
inline std::vector<std::filesystem::path> ShippedFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(GAMESIM_SCENARIOS_DIR)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    return files;
}

// The shipped scenario of that name (its file name without ".json"); one that does not load
// is a test failure and plays as the default scenario.
inline sim::Scenario Shipped(const std::string& name) {
    const auto load = sim::LoadScenarioFile(std::string(GAMESIM_SCENARIOS_DIR) + "/" + name + ".json");
    if (!load) ADD_FAILURE() << load.error;
    return load ? *load.scenario : sim::Scenario{};
}

}  // namespace test_support
