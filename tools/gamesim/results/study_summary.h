#pragma once
// The summary of a study's results, as one model that the text summary, the study page and
// the JSON summary are all written from: per variant every metric's mean with its 95 %
// interval, and every variant after the first paired against the first, device by device.
// The same rows give the same model, and the same text, byte for byte.
//
// A metric is a mean per install (per device: revenue, app starts, play minutes, retention)
// or a ratio of sums (per play-hour, per session, the share of play behind ads), and every
// one goes through the statistics room the same way: Student's t over devices, the unit that
// is drawn independently, a ratio by the delta method from device totals, a paired
// difference with the covariance of the two arms. The summary's p-values are adjusted
// together (Holm), and its power figures are planned at the level Holm's first step asks.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/results/results_file.h"
#include "gamesim/results/session_rows.h"
#include "gamesim/stats/interval.h"

namespace gamesim::results {

// One variant's value of a metric: its mean per install or its ratio of sums, with the 95 %
// interval of it; none below two devices (there is no spread to measure, and a zero width
// would read as certainty).
struct MetricValue {
    double mean = 0.0;
    std::optional<stats::Interval> interval;
    size_t n = 0;  // devices
    stats::Caveat caveat = stats::Caveat::None;

    std::optional<double> Low() const { return interval ? std::optional(interval->low) : std::nullopt; }
    std::optional<double> High() const { return interval ? std::optional(interval->high) : std::nullopt; }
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

// A variant against the first on one metric, paired by device. Intervals are 95 % and
// unadjusted for the number of comparisons; the Holm-adjusted p-value is what says whether
// the difference is clear of zero with all of the summary's comparisons taken together.
struct PairedValue {
    double control = 0.0;     // the first variant's mean or ratio of sums, over the paired devices
    double variant = 0.0;     // this variant's
    double difference = 0.0;  // variant minus control
    std::optional<stats::Interval> interval;          // none below two devices
    std::optional<double> relative;                   // variant / control - 1 (0.05 is +5 %); none when control is 0
    std::optional<stats::Interval> relativeInterval;  // of `relative`; none below two devices or without it
    std::optional<double> p;                          // two-sided; none below two devices or with no variance
    std::optional<double> pHolm;                      // over all of the summary's p-values
    bool holmClear = false;                           // pHolm at most 0.05
    std::optional<double> pairedSd;                   // of the device differences (linearised for a ratio)
    size_t n = 0;                                     // paired devices
    stats::Caveat caveat = stats::Caveat::None;       // why there is no p (or no interval)
};

struct PairedMetric {
    std::string name;
    std::optional<PairedValue> value;  // none: the study cannot tell
};

struct PairedSummary {
    std::string variant;
    std::string against;
    int pairs = 0;                      // devices played under both
    std::vector<PairedMetric> metrics;  // in the order of MetricNames()

    const PairedMetric* Find(const std::string& name) const;
};

// What the study could detect on one metric of one comparison, at 80 % power, two-sided, at
// the level Holm's mark asks of the first of the summary's comparisons (0.05 / comparisons).
struct PowerFigure {
    std::string variant;  // the comparison whose paired spread it rests on
    std::string metric;
    std::optional<double> mde;          // in the metric's unit; none without a spread
    std::optional<double> mdeRelative;  // as a share of the first variant's value
    std::optional<double> target;       // the study's "detect" for the metric, a share of the first variant's value
    std::optional<uint64_t> devicesNeeded;  // for `target`
};

struct StudySummaryModel {
    StudyInfo info;
    size_t devicesIn = 0;  // committed
    std::vector<VariantSummary> variants;  // in the study's order
    std::vector<PairedSummary> paired;     // every variant after the first, against the first
    size_t comparisons = 0;                // paired p-values that the Holm adjustment ran over
    std::string guard;                     // the metric weighed against revenue
    std::vector<PowerFigure> power;        // revenue per install and the guard, per comparison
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
// Holm's adjustment over the paired p-values of all the summaries given, as one family (the
// segments of one study); each summary's `comparisons` becomes the family's count.
void AdjustForMultiplicity(const std::vector<StudySummaryModel*>& models);
// The text summary's words on its paired comparisons, and its lines for one of them.
std::string PairedHeadingText(const std::string& first, size_t comparisons);
std::string PairedLinesText(const PairedSummary& paired, const StudyInfo& info);
// One element of the JSON summary's "paired".
nlohmann::ordered_json PairedSummaryJson(const PairedSummary& paired);
// {"study": {..., "comparisons", "guard", "power": [{"variant", "metric", "mde", "mde_relative",
//              "target", "devices_needed"}]},
//  "variants": [{"name", "settings", "metrics": {NAME: {mean, low, high, n, caveat}}}],
//  "paired": [{"variant", "against", "pairs", "metrics": {NAME: {mean, low, high, relative,
//              relative_low, relative_high, p, p_holm, holm_clear, caveat}}}]}
// ("settings": the remote values served, {} when the file does not say; a paired "mean" is the
// difference, "relative" a share of the first variant's value). An unknown metric is null, and
// so is an interval or p-value that cannot be worked out; "caveat" says why (or is null).
nlohmann::ordered_json StudySummaryJson(const StudySummaryModel& model);

}  // namespace gamesim::results
