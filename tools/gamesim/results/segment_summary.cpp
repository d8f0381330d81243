/*
 * Splits a study's devices into segments by their draw of one population field and summarises the
 * paired differences of each segment on its own. The draws are parsed out of the outcome rows, cut
 * into sets of devices, and the session rows are then filtered by those sets and passed to
 * SummariseStudy. Only when all segments have their summary is the multiplicity adjustment run
 * over them together, so it must stay after the loop that builds them. The text and JSON writers
 * at the end just render the finished result.
 */
#include "gamesim/results/segment_summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

namespace gamesim::results {

namespace {

using Json = nlohmann::ordered_json;

// Each device's draw of the field; a device whose draws lack it (none should) is left out.
std::map<int, Json> DrawsOf(const std::vector<DeviceOutcomeRow>& outcomes, const std::string& field) {
    // Parsing without exceptions turns bad text into a discarded value, which is not an object, so
    // such a row is passed over and a later variant's row of the same device may still supply the
    // draw.
    std::map<int, Json> values;
    for (const DeviceOutcomeRow& o : outcomes) {
        if (values.count(o.device)) continue;  // every variant of a device has the same draws
        const Json draws = Json::parse(o.draws, nullptr, false);
        if (draws.is_object() && draws.contains(field)) values[o.device] = draws[field];
    }
    return values;
}

// Six significant digits, for labels only: the unrounded bounds stay in the segment's low and
// high.
std::string Number(double x) { return fmt::format("{:.6g}", x); }

// The quantile of sorted values, linear between order statistics.
double Quantile(const std::vector<double>& sorted, double q) {
    // The list must not be empty, or size() - 1 wraps around. With six values and q = 0.25, at is
    // 1.25, so the result lies a quarter of the way from sorted[1] to sorted[2].
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // Without the clamp, q = 1 would read one past the last element.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// A segment being built, with the devices that fall in it; the set picks the session rows later
// and is then dropped.
struct Cut {
    Segment segment;
    std::set<int> devices;
};

// Gives each device exactly one cut and reports through `quartiles` which way it cut. The
// quantiles are taken over the devices, duplicates included, while the choice between the two ways
// looks at distinct values.
std::vector<Cut> CutNumeric(const std::map<int, double>& values, bool& quartiles) {
    std::vector<double> sorted;
    for (const auto& [device, x] : values) sorted.push_back(x);
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> distinct = sorted;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<Cut> cuts;
    quartiles = distinct.size() > 4;
    if (!quartiles) {
        for (double x : distinct) {
            Cut c;
            c.segment.label = Number(x);
            c.segment.low = c.segment.high = x;
            for (const auto& [device, v] : values) {
                // Exact comparison of doubles is sound here, as x was copied from these same
                // values.
                if (v == x) c.devices.insert(device);
            }
            cuts.push_back(std::move(c));
        }
        return cuts;
    }
    // [min, q1], (q1, q2], (q2, q3], (q3, max]: a bound shared by many devices may leave a
    // quarter empty, and an empty one is no segment.
    const double bounds[] = {sorted.front(), Quantile(sorted, 0.25), Quantile(sorted, 0.5), Quantile(sorted, 0.75), sorted.back()};
    // Eight devices drawing 1, 1, 1, 1, 2, 3, 4, 5 have five distinct values and the bounds 1, 1,
    // 1.5, 3.25, 5. The first quarter [1, 1] takes four devices, (1, 1.5] takes none and is
    // dropped, and the last two take two each.
    for (int q = 0; q < 4; ++q) {
        Cut c;
        c.segment.low = bounds[q];
        c.segment.high = bounds[q + 1];
        c.segment.label = fmt::format("{}{}, {}]", q == 0 ? "[" : "(", Number(bounds[q]), Number(bounds[q + 1]));
        for (const auto& [device, x] : values) {
            // Only the first quarter includes its lower bound; otherwise the devices at the
            // minimum would be in no segment, and with it closed everywhere a device on a bound
            // would be in two.
            if ((q == 0 ? x >= bounds[q] : x > bounds[q]) && x <= bounds[q + 1]) c.devices.insert(device);
        }
        if (!c.devices.empty()) cuts.push_back(std::move(c));
    }
    return cuts;
}

// The JSON text of a value is both key and label, so the string "2" keeps its quotes and stays
// apart from the number 2. Segments come out in the order of that text, not of any numeric value,
// and have no low or high.
std::vector<Cut> CutByValue(const std::map<int, Json>& values) {
    std::map<std::string, Cut> byValue;
    for (const auto& [device, v] : values) {
        const std::string label = v.dump(-1, ' ', false, Json::error_handler_t::replace);
        Cut& c = byValue[label];
        c.segment.label = label;
        c.devices.insert(device);
    }
    std::vector<Cut> cuts;
    for (auto& [label, c] : byValue) cuts.push_back(std::move(c));
    return cuts;
}

}  // namespace

// Fields are listed in the order first met, which the ordered JSON type keeps as written in the
// draws. Rows whose draws do not parse to an object add nothing.
std::vector<std::string> DrawnFields(const std::vector<DeviceOutcomeRow>& outcomes) {
    std::vector<std::string> fields;
    for (const DeviceOutcomeRow& o : outcomes) {
        const Json draws = Json::parse(o.draws, nullptr, false);
        if (!draws.is_object()) continue;
        for (const auto& [key, value] : draws.items()) {
            if (std::find(fields.begin(), fields.end(), key) == fields.end()) fields.push_back(key);
        }
    }
    return fields;
}

SegmentedSummary SummariseBy(const StudyInfo& info, const std::vector<SessionRow>& sessions,
                             const std::vector<DeviceOutcomeRow>& outcomes, const std::string& field) {
    SegmentedSummary summary;
    summary.info = info;
    summary.field = field;
    const std::map<int, Json> draws = DrawsOf(outcomes, field);
    std::map<int, double> numbers;
    for (const auto& [device, v] : draws) {
        if (v.is_number()) numbers[device] = v.get<double>();
    }
    // A single draw that is not a number sends the whole field to the cut by value, so numeric and
    // other values are never split between two schemes.
    std::vector<Cut> cuts = numbers.size() == draws.size() && !draws.empty() ? CutNumeric(numbers, summary.quartiles) : CutByValue(draws);

    for (Cut& c : cuts) {
        std::vector<SessionRow> rows;
        for (const SessionRow& r : sessions) {
            if (c.devices.count(r.device)) rows.push_back(r);
        }
        // The device count is the segment's own, not the study's, and includes a device even if it
        // has no session row.
        c.segment.summary = SummariseStudy(info, rows, c.devices.size());
        summary.segments.push_back(std::move(c.segment));
    }
    // Pointers into summary.segments are taken only now that it has stopped growing, since a
    // push_back could move the segments and leave them dangling.
    std::vector<StudySummaryModel*> models;
    for (Segment& s : summary.segments) models.push_back(&s.summary);
    AdjustForMultiplicity(models);
    for (Segment& s : summary.segments) s.summary.power.clear();  // planned on the whole study, not a segment
    summary.comparisons = models.empty() ? 0 : models.front()->comparisons;
    return summary;
}

// The field is checked against the outcome rows before the sessions are read, so a mistyped name
// fails early and the error can list the valid ones.
std::optional<SegmentedSummary> SummariseBy(const ResultsFile& file, const std::string& field, std::string& error) {
    const auto outcomes = file.Outcomes(error);
    if (!outcomes) return std::nullopt;
    const std::vector<std::string> fields = DrawnFields(*outcomes);
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) {
        std::string known;
        for (const std::string& f : fields) known += (known.empty() ? "" : ", ") + f;
        error = fields.empty() ? fmt::format("{}: --by {}: its study draws no population field per device", file.Path(), field)
                               : fmt::format("{}: --by {}: no such population field (the fields drawn per device: {})", file.Path(), field, known);
        return std::nullopt;
    }
    const auto sessions = file.Sessions(error);
    if (!sessions) return std::nullopt;
    return SummariseBy(file.Info(), *sessions, *outcomes, field);
}

// With fewer than two variants the text stops after the title, before variants.front() is used for
// the heading, which also keeps an empty variant list from being read.
std::string SegmentedSummaryText(const SegmentedSummary& summary) {
    const StudyInfo& info = summary.info;
    std::string out = fmt::format("== study \"{}\" ({}): paired differences by {}{} ==\n", info.name, info.hash, summary.field,
                                  summary.quartiles ? ", in quartiles of the devices" : "");
    if (info.variants.size() < 2) return out + "one variant: nothing to pair\n";
    out += PairedHeadingText(info.variants.front(), summary.comparisons);
    out += fmt::format("(the comparisons of all {} segments together)\n", summary.segments.size());
    for (const Segment& s : summary.segments) {
        out += fmt::format("\n{} {}: {} devices\n", summary.field, s.label, s.summary.devicesIn);
        for (size_t i = 0; i < s.summary.paired.size(); ++i) out += (i ? "\n" : "") + PairedLinesText(s.summary.paired[i], info);
    }
    return out;
}

// Bounds that are unset, as in a cut by value, are written as null, so every segment has the same
// keys.
Json SegmentedSummaryJson(const SegmentedSummary& summary) {
    Json segments = Json::array();
    for (const Segment& s : summary.segments) {
        Json paired = Json::array();
        for (const PairedSummary& p : s.summary.paired) paired.push_back(PairedSummaryJson(p));
        segments.push_back({{"label", s.label},
                            {"low", s.low ? Json(*s.low) : Json()},
                            {"high", s.high ? Json(*s.high) : Json()},
                            {"devices", s.summary.devicesIn},
                            {"paired", std::move(paired)}});
    }
    return {{"study", {{"name", summary.info.name}, {"hash", summary.info.hash}}},
            {"by", summary.field},
            {"quartiles", summary.quartiles},
            {"comparisons", summary.comparisons},
            {"segments", std::move(segments)}};
}

}  // namespace gamesim::results
