#pragma once
// The summary of a study's results, as one model that the text summary, the study page and
// the JSON summary are all written from: per variant every metric's mean with its 95 %
// interval, and every variant after the first paired against the first, device by device.
// The same rows give the same model, and the same text, byte for byte.
//
// A metric is a mean per install (per device: revenue, app starts, play minutes, retention)
// or a ratio of sums (per play-hour, per session, the share of play behind ads). Every
// interval is Student's t over devices, the unit that is drawn independently: for a ratio,
// over each device's residual from it, divided by the mean denominator (the ratio's first
// order spread); a paired difference is the same over the devices of both variants.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/results/results_file.h"
#include "gamesim/results/session_rows.h"

namespace gamesim::results {

// Mean and half-width of the 95 % interval of the mean (Student's t); 0 wide for one value.
struct Estimate {
    double mean = 0.0;
    double halfWidth = 0.0;
    size_t n = 0;
};
Estimate EstimateMean(const std::vector<double>& values);

struct MetricValue {
    double mean = 0.0, low = 0.0, high = 0.0;
    size_t n = 0;  // devices
};

struct Metric {
    std::string name;                  // "revenue_per_install", ...
    std::optional<MetricValue> value;  // none: the study cannot tell (a retention day past its horizon)
};

struct VariantSummary {
    std::string name;
    // The remote values its app starts were served, in the game's key order (null: drawn per
    // device); none when the file does not say.
    std::optional<nlohmann::ordered_json> settings;
    int devices = 0;
    int sessions = 0;
    double playHours = 0.0;
    int breaches = 0, breachedSessions = 0;
    std::vector<Metric> metrics;        // in the order of MetricNames()
    std::vector<double> deviceRevenue;  // per device, in device order

    const Metric* Find(const std::string& name) const;
};

struct PairedSummary {
    std::string variant;
    std::string against;
    int pairs = 0;                // devices played under both
    std::vector<Metric> metrics;  // variant minus `against`, in the order of MetricNames()
    // Each difference relative to `against`'s own value, in %; none where that is 0 or unknown.
    std::vector<std::optional<double>> relative;

    const Metric* Find(const std::string& name) const;
};

struct StudySummaryModel {
    StudyInfo info;
    size_t devicesIn = 0;  // committed
    std::vector<VariantSummary> variants;  // in the study's order
    std::vector<PairedSummary> paired;     // every variant after the first, against the first
};

// A variant's served remote values as the summaries name them:
// `interstitialAd_Interval 40, showRateLevelData "2|5"`, a value drawn per device said so.
std::string RemoteValuesText(const nlohmann::ordered_json& values);

// Every metric the summary gives, in its order.
const std::vector<std::string>& MetricNames();

StudySummaryModel SummariseStudy(const StudyInfo& info, const std::vector<SessionRow>& sessions, size_t devicesIn);
// None, with `error` naming the file, when a row of it cannot be read.
std::optional<StudySummaryModel> SummariseStudy(const ResultsFile& file, std::string& error);
// The variants of several results files side by side, every one paired by device against the
// first file's first variant: a setting played on its own beside a control played once. The
// files must hold one panel (the same study but for its name and variants: devices, seed,
// population, scenario; one program version; every file finished and unsharded), and no
// variant name twice; none, with `error` naming the file and what differs, otherwise.
std::optional<StudySummaryModel> SummariseStudies(const std::vector<const ResultsFile*>& files, std::string& error);

std::string StudySummaryText(const StudySummaryModel& model);
// {"study": {...}, "variants": [{"name", "settings", "metrics": {NAME: {mean, low, high, n}}}],
//  ("settings": the remote values served, {} when the file does not say)
//  "paired": [{"variant", "against", "metrics": {NAME: {mean, low, high}}}]}; an unknown
// metric is null.
nlohmann::ordered_json StudySummaryJson(const StudySummaryModel& model);

}  // namespace gamesim::results
