#pragma once
// A study's paired differences within the segments of one population field: each device's
// draw of the field (the same under every variant) puts it in one segment, a numeric field
// cut into quartiles of the devices (one segment per value when it takes four or fewer),
// any other one segment per value. Holm's adjustment runs over the comparisons of all the
// segments together.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamesim/results/results_file.h"
#include "gamesim/results/study_summary.h"

namespace gamesim::results {

struct Segment {
    std::string label;           // "[0.6, 0.7]", "(0.7, 0.8]", "\"low\"", "2"
    std::optional<double> low;   // a numeric segment's bounds
    std::optional<double> high;
    StudySummaryModel summary;   // of the segment's devices alone
};

struct SegmentedSummary {
    StudyInfo info;
    std::string field;
    bool quartiles = false;  // cut by the quartiles of a numeric field
    size_t comparisons = 0;  // over all the segments
    std::vector<Segment> segments;
};

// The population fields the file's devices were drawn, in the study's order.
std::vector<std::string> DrawnFields(const std::vector<DeviceOutcomeRow>& outcomes);

// None, with `error` saying why, when the file cannot be read or `field` is not one of the
// fields drawn (the error names those there are).
std::optional<SegmentedSummary> SummariseBy(const ResultsFile& file, const std::string& field, std::string& error);
SegmentedSummary SummariseBy(const StudyInfo& info, const std::vector<SessionRow>& sessions,
                             const std::vector<DeviceOutcomeRow>& outcomes, const std::string& field);

std::string SegmentedSummaryText(const SegmentedSummary& summary);
// {"study": {"name", "hash"}, "by": FIELD, "quartiles", "comparisons",
//  "segments": [{"label", "low", "high", "devices", "paired": [as the summary's]}]}
nlohmann::ordered_json SegmentedSummaryJson(const SegmentedSummary& summary);

}  // namespace gamesim::results
