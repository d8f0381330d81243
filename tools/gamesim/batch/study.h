#pragma once
// A study: what-if questions over a population of devices. Each device plays consecutive app
// starts of a base scenario, with fields of the scenario drawn per device from the study's
// seed and the device's index, once under every variant (the remote configuration values the
// service hands out), with the same draws in every variant. It plays a fixed number of app
// starts, or, over a horizon of days, app starts until its player churns or the horizon ends.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/batch/draw_random.h"
#include "sim/scenario/scenario.h"

namespace gamesim::batch {

// How one population field is drawn: a distribution with optional bounds, or a constant.
struct Distribution {
    enum class Kind { Constant, Uniform, Normal, Lognormal, Exponential, Beta, Choice };
    Kind kind = Kind::Constant;
    // uniform: low, high; normal: mean, sd; lognormal: median, sigma; exponential: mean;
    // beta: alpha, beta.
    double a = 0.0;
    double b = 0.0;
    nlohmann::json constant;
    std::vector<nlohmann::json> values;  // choice
    std::vector<double> weights;         // choice, one per value, summing to more than 0
    std::optional<double> min, max;      // numbers drawn are held within these

    nlohmann::json Draw(DrawRandom& random) const;
};

struct PopulationField {
    std::string path;  // the scenario field, dotted ("mediation.interstitial.fill")
    Distribution distribution;
};

struct Variant {
    std::string name;
    std::map<std::string, std::string> remoteConfig;  // key -> value as the service holds it
};

struct Study {
    std::string name;
    uint64_t seed = 1;
    int devices = 1;
    // The most app starts a device plays under a variant; none: no limit (only with a horizon).
    std::optional<int> sessionsPerDevice = 1;
    // Days from a device's first app start within which it plays; none: no horizon.
    std::optional<double> horizonDays;
    sim::Scenario base;
    // Drawn for each app start: the session's length in real seconds (for an agent, a cap on
    // top of its own leaving), the hours since the previous app start, the chance the device
    // starts the app offline.
    std::optional<Distribution> duration;
    std::optional<Distribution> hoursBetweenSessions;
    std::optional<double> internetOfflineShare;
    // Drawn once per device.
    std::vector<PopulationField> deviceFields;
    std::vector<Variant> variants;
    // What the summary plans for: the metric weighed against revenue, and by metric the
    // difference the study should be able to detect, a share of the first variant's value
    // (0.01 for 1 %), in the file's order.
    std::string guard = "retention_d7";
    std::vector<std::pair<std::string, double>> detect;
    // The server values every device is given under the variants' own: the base scenario's
    // and the population's draws; none for a key whose value differs between devices. Found
    // when the study is read.
    std::map<std::string, std::optional<std::string>> scenarioRemoteValues;

    std::string source;  // the study file's path (or what names the text in errors)
    std::string text;    // the study file as written
    std::string scenarioText;  // the scenario file it names, as read ("" for none)
    std::string hash;    // of the study text and its scenario's, in hex: the study's identity

    std::vector<std::string> VariantNames() const;
    // What the service serves the variant's app starts, in the game's key order: numbers as
    // numbers, texts as texts, null for a value drawn per device.
    nlohmann::ordered_json ServedRemoteValues(const Variant& variant) const;
};

struct StudyLoad {
    std::optional<Study> study;
    std::string error;  // "FILE: FIELD: what is wrong"
    explicit operator bool() const { return study.has_value(); }
};

// Reads a study file and checks every field; a scenario path is read relative to the file.
// Every device's draws are made once and checked as scenario fields, so a study that loads
// plays to the end.
StudyLoad LoadStudyFile(const std::string& path);
// The same for text already read; `baseDir` is where a scenario path is looked up, unless
// `scenarioText` gives what the scenario file held (a study read back from its results).
StudyLoad ParseStudy(const std::string& text, const std::string& source, const std::string& baseDir,
                     const std::optional<std::string>& scenarioText = std::nullopt);

}  // namespace gamesim::batch
