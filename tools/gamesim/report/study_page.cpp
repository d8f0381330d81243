/*
 * Builds the study's HTML page from its summary model. StudyPage joins the sections in reading
 * order: the paired comparison, detectable differences, settings, chart boxes, means and the text
 * summary. It then packs the numbers for the charts as JSON beside the page script and hands
 * everything to RenderPage. Table cells and chart data both take paired metrics through
 * DifferenceOf, so they show the same values. Metrics are looked up by their position in
 * MetricNames(), which the summary's metric lists must follow.
 */
#include "gamesim/report/study_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "gamesim/report/page_assets.h"
#include "gamesim/report/page_html.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

// The paired differences drawn as charts, the guard metric among them.
std::vector<std::string> ChartedDifferences(const std::string& guard) {
    // The guard goes second; when it is one of the three fixed names that entry is erased again,
    // so no metric is charted twice. Guard play_minutes_per_install leaves three names,
    // retention_d7 gives four.
    std::vector<std::string> names = {"revenue_per_install", guard, "play_minutes_per_install", "forced_ads_per_play_hour"};
    if (guard == "revenue_per_install" || guard == "play_minutes_per_install" || guard == "forced_ads_per_play_hour") {
        names.erase(names.begin() + 1);
    }
    return names;
}

// The per-variant means drawn as bars.
constexpr const char* kBars[] = {"revenue_per_install", "play_minutes_per_install", "forced_ads_per_play_hour",
                                 "interstitials_per_play_hour", "rewarded_per_play_hour"};

// Searching backwards from position 0 can match nowhere but at the start, so the rest of the
// string is not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a metric is counted in, for the tables' headings and the charts' axes.
std::string UnitOf(const std::string& metric) {
    // The order of the tests matters: a prefix test here also takes longer names that begin the
    // same way.
    if (StartsWith(metric, "revenue_per_install")) return "USD per install";
    if (metric == "revenue_per_session") return "USD per app start";
    if (StartsWith(metric, "retention_")) return "share of installs";
    if (metric == "play_minutes_per_install") return "minutes per install";
    if (metric == "ad_share_of_play") return "share of play time";
    // Has to come before the general suffix tests, which would match the same names and drop the
    // seconds from the unit.
    if (StartsWith(metric, "cover_seconds")) return EndsWith(metric, "_per_session") ? "s per app start" : "s per install";
    if (EndsWith(metric, "_per_play_hour")) return "per play-hour";
    if (EndsWith(metric, "_per_session")) return "per app start";
    if (EndsWith(metric, "_per_install")) return "per install";
    return "";
}

// A number with four significant digits; signed for a difference.
std::string Number(double v, bool sign = false) {
    // Handled apart so that a zero difference reads 0 and not +0; negative zero compares equal and
    // lands here too.
    if (v == 0.0) return "0";
    // Signed, 0.0123456 becomes +0.01235. From 10000 up the format turns to an exponent: 12345.6
    // becomes 1.235e+04 unsigned.
    return sign ? fmt::format("{:+.4g}", v) : fmt::format("{:.4g}", v);
}

// One paired metric as the page shows it.
struct Difference {
    double mean = 0.0;
    std::optional<double> low, high;                    // none: no interval (one device)
    std::optional<double> relative, relLow, relHigh;    // in %; none where the first variant's value is 0
    std::optional<double> p, pHolm;                     // none: no variance, or no interval
    bool clear = false;                                 // clear of zero after the Holm adjustment
    bool noVariance = false;                            // the same difference on every device
};

// Reads metric m of one pair, where m is a position in MetricNames() and must be below
// p.metrics.size(). An empty result means the metric was not measured for this pair, which is
// different from a difference of zero.
std::optional<Difference> DifferenceOf(const results::PairedSummary& p, size_t m) {
    const auto& value = p.metrics[m].value;
    if (!value) return std::nullopt;
    Difference d;
    d.mean = value->difference;
    // Both ends are set together, so testing low is enough to know that high is there.
    if (value->interval) {
        d.low = value->interval->low;
        d.high = value->interval->high;
    }
    // The model keeps relative changes as fractions and the page shows percent: 0.05 becomes 5.
    if (value->relative) d.relative = 100.0 * *value->relative;
    if (value->relativeInterval) {
        d.relLow = 100.0 * value->relativeInterval->low;
        d.relHigh = 100.0 * value->relativeInterval->high;
    }
    d.p = value->p;
    d.pHolm = value->pHolm;
    d.clear = value->holmClear;
    d.noVariance = value->caveat == stats::Caveat::NoVariance;
    return d;
}

// The result is ready HTML with its less-than sign already an entity, so escaping it again would
// show the entity's text. 0.00004 gives the bound, 0.0312 gives 0.031.
std::string P(double p) { return p < 0.0001 ? "&lt; 0.0001" : fmt::format("{:.2g}", p); }

// The word returned is also the class of the table cell, so renaming one changes the page's
// styling. It tells the sign of a clear difference, not whether the change is good.
std::string Direction(const Difference& d) {
    if (!d.clear) return "unclear";
    return d.mean > 0.0 ? "up" : "down";
}

// Two lines: the difference with its mark and the relative change with its interval; then the
// difference's interval (or why there is none) and the p-values.
std::string DifferenceCell(const Difference& d) {
    std::string first = Number(d.mean, true);
    if (d.clear) first += " <span class=\"mark-holm\" title=\"clear of zero after Holm\">&#10003; clear</span>";
    if (d.relative) {
        first += fmt::format(" &middot; {:+.1f} %", *d.relative);
        // With no variance the relative interval is left out, as the second line then says there
        // is no spread instead of giving an interval.
        if (d.relLow && d.relHigh && !d.noVariance) first += fmt::format(" <span class=\"hint\">[{:+.1f}, {:+.1f}]</span>", *d.relLow, *d.relHigh);
    }
    std::string second;
    // The missing interval is ruled out first, because the branches after it dereference both
    // ends.
    if (!d.low) {
        second = "n/a (one device)";
    } else if (d.noVariance || *d.low == *d.high) {
        second = "no spread: the same on every device";
    } else {
        second = fmt::format("[{}, {}] unadjusted", Number(*d.low, true), Number(*d.high, true));
    }
    // The p-values are shown as a pair or not at all, whichever of the three texts stands before
    // them.
    if (d.p && d.pHolm) second += fmt::format(" &middot; p {}, Holm {}", P(*d.p), P(*d.pHolm));
    return fmt::format("<span class=\"cell-line\">{}</span><span class=\"cell-line hint\">{}</span>", first, second);
}

// The label is escaped here but the content goes in as it is, since some cells carry markup.
// Callers must escape plain text from the model themselves.
std::string Td(const std::string& label, const std::string& html, const std::string& cls = "") {
    return fmt::format("<td{} data-label=\"{}\">{}</td>", cls.empty() ? "" : " class=\"" + cls + "\"", Escape(label), html);
}

// First, the answer: every metric of every variant against the first, paired by device.
std::string Answer(const results::StudySummaryModel& model) {
    // Besides giving the reader a plain answer, this return makes the front() below valid. The
    // heading names the variant the first pair is against.
    if (model.paired.empty()) return "<h2>The answer</h2>\n<p>One variant only: there is nothing to compare it with.</p>\n";
    const std::string& first = model.paired.front().against;
    std::string html = fmt::format("<h2>The answer: each variant against {}</h2>\n", Escape(first));
    html += "<p class=\"hint\">Each device played every variant, so each difference is taken device by device (paired) "
            "with its 95 % interval, unadjusted; the relative change is against " + Escape(first) +
            fmt::format("'s own value. &#10003; clear: the difference is clear of zero after Holm's adjustment over all "
                        "{} comparisons (adjusted p at most 0.05). Coloured by direction where clear.</p>\n",
                        model.comparisons);
    html += "<table class=\"answer reflow\">\n<tr class=\"head\"><th>metric</th>";
    for (const results::PairedSummary& p : model.paired) html += "<th>" + Escape(p.variant + " minus " + p.against) + "</th>";
    html += "</tr>\n";
    // One index walks the names and each pair's metrics side by side, so the two must be in the
    // same order.
    for (size_t m = 0; m < results::MetricNames().size(); ++m) {
        const std::string& name = results::MetricNames()[m];
        std::string row;
        bool any = false;
        for (const results::PairedSummary& p : model.paired) {
            const auto d = DifferenceOf(p, m);
            any = any || d.has_value();
            const std::string label = p.variant + " minus " + p.against;
            // A metric missing for one pair still gets a cell, which keeps the later cells under
            // their own headings.
            row += d ? Td(label, DifferenceCell(*d), "num " + Direction(*d)) : Td(label, "not measured", "num unclear");
        }
        // A metric that no pair measured is left out of the table altogether; Means still lists
        // it.
        if (!any) continue;
        const std::string unit = UnitOf(name);
        html += fmt::format("<tr data-metric=\"{}\"><td class=\"name\">{}{}</td>{}</tr>\n", Escape(name), Escape(name),
                            unit.empty() ? "" : " <span class=\"hint\">(" + Escape(unit) + ")</span>", row);
    }
    return html + "</table>\n";
}

// How small a difference the study could see, and how many devices a stated target needs.
std::string Power(const results::StudySummaryModel& model) {
    // Without power figures the heading is left out as well, so the page shows no empty table.
    if (model.power.empty()) return {};
    std::string html = fmt::format("<h3>What this study could detect</h3>\n<p class=\"hint\">The smallest difference found "
                                   "80 % of the time, two-sided, at the level Holm's mark asks of the first comparison "
                                   "(0.05 / {}), from the spread of the paired differences measured.</p>\n"
                                   "<table class=\"power reflow\">\n<tr class=\"head\"><th>comparison</th><th>metric</th>"
                                   "<th class=\"num\">smallest detectable difference</th><th class=\"num\">target</th>"
                                   "<th class=\"num\">devices needed</th></tr>\n",
                                   model.comparisons);
    // Figures name just their own variant; this suffix completes the comparison's name, as in "B
    // minus A". It stays empty when there are no pairs.
    const std::string first = model.paired.empty() ? "" : " minus " + model.paired.front().against;
    for (const results::PowerFigure& f : model.power) {
        // The text is settled in three steps, later ones winning: no spread is assumed, a metric
        // without a value in this variant's pair says so, and an actual figure replaces either.
        std::string mde = "n/a (no spread)";
        for (const results::PairedSummary& p : model.paired) {
            // The pointer is null for pairs of other variants and when Find has no such metric;
            // neither changes the text.
            const results::PairedMetric* m = p.variant == f.variant ? p.Find(f.metric) : nullptr;
            if (m && !m->value) mde = "not measured in this study";
        }
        // The text is put together plain and escaped when the cell is made. A figure of 0.012 with
        // a relative 0.034 reads "0.012 USD per install (3.4 %)" for a revenue metric.
        if (f.mde) mde = Number(*f.mde) + " " + UnitOf(f.metric) + (f.mdeRelative ? fmt::format(" ({:.1f} %)", 100.0 * *f.mdeRelative) : "");
        html += "<tr>" + Td("comparison", Escape(f.variant + first), "name") + Td("metric", Escape(f.metric)) +
                Td("smallest detectable difference", Escape(mde), "num") +
                Td("target", f.target ? fmt::format("{:.1f} %", 100.0 * *f.target) : "-", "num") +
                Td("devices needed", f.devicesNeeded ? std::to_string(*f.devicesNeeded) : "-", "num") + "</tr>\n";
    }
    return html + "</table>\n";
}

std::string Settings(const results::StudySummaryModel& model) {
    std::string html = "<h2>What each variant ran with</h2>\n<table class=\"study reflow\">\n<tr class=\"head\"><th>variant</th>"
                       "<th>remote values served</th><th class=\"num\">devices</th><th class=\"num\">app starts</th>"
                       "<th class=\"num\">play-hours</th><th class=\"num\">check breaches</th></tr>\n";
    for (const results::VariantSummary& v : model.variants) {
        // Settings are optional in the model, and a variant without them says so instead of
        // showing an empty cell, which could be taken for no remote values.
        const std::string served = v.settings ? results::RemoteValuesText(*v.settings) : "not recorded";
        html += "<tr class=\"variant\">" + Td("variant", Escape(v.name), "name") + Td("remote values served", Escape(served)) +
                Td("devices", std::to_string(v.devices), "num") + Td("app starts", std::to_string(v.sessions), "num") +
                Td("play-hours", fmt::format("{:.1f}", v.playHours), "num") +
                Td("check breaches", fmt::format("{} in {} app starts", v.breaches, v.breachedSessions), "num") + "</tr>\n";
    }
    return html + "</table>\n";
}

std::string Means(const results::StudySummaryModel& model) {
    std::string html = "<h2>Every metric, per variant</h2>\n<p class=\"hint\">Means with their own 95 % intervals; compare "
                       "variants by the paired differences above, not by these.</p>\n<table class=\"metrics reflow\">\n"
                       "<tr class=\"head\"><th>metric</th>";
    for (const results::VariantSummary& v : model.variants) html += "<th class=\"num\">" + Escape(v.name) + "</th>";
    html += "</tr>\n";
    for (size_t m = 0; m < results::MetricNames().size(); ++m) {
        const std::string& name = results::MetricNames()[m];
        // The row is written even if no variant has a value, its cells then holding a dash. That
        // differs from Answer, which drops such rows.
        html += "<tr><td class=\"name\">" + Escape(name) + "</td>";
        for (const results::VariantSummary& v : model.variants) {
            const auto& value = v.metrics[m].value;
            std::string cell = "-";
            if (value) {
                // A mean without an interval is marked as coming from one device, so that it is
                // not read as exact.
                cell = Number(value->mean) + (value->interval ? fmt::format(" <span class=\"hint\">[{}, {}]</span>",
                                                                            Number(value->interval->low), Number(value->interval->high))
                                                              : " <span class=\"hint\">n/a (one device)</span>");
            }
            html += Td(v.name, cell, "num");
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

// A missing value becomes JSON null, not 0, which a chart could not tell from a measured zero.
Json ValueJson(const std::optional<results::MetricValue>& v) { return v ? Json{{"mean", v->mean}} : Json(); }

Json DifferenceJson(const std::optional<Difference>& d) {
    if (!d) return Json();
    auto opt = [](const std::optional<double>& x) { return x ? Json(*x) : Json(); };
    // The list of name and value pairs becomes one object. Every key is present whenever the
    // difference is, with null for the parts it lacks.
    return {{"mean", d->mean}, {"low", opt(d->low)}, {"high", opt(d->high)}, {"relative", opt(d->relative)},
            {"relative_low", opt(d->relLow)}, {"relative_high", opt(d->relHigh)}, {"clear", d->clear}};
}

size_t IndexOf(const std::string& metric) {
    const auto& names = results::MetricNames();
    // A name that is not found gives names.size(), one past the last metric, so the result must be
    // checked against the list before it is used as an index.
    return static_cast<size_t>(std::find(names.begin(), names.end(), metric) - names.begin());
}

}  // namespace

std::string StudyPage(const results::StudySummaryModel& model, std::string& error) {
    const results::StudyInfo& info = model.info;
    // The guard chosen here feeds the charted differences, the trade-off heading and the data
    // alike, so they cannot disagree on it.
    const std::string guard = model.guard.empty() ? "retention_d7" : model.guard;
    PageParts page;
    page.title = "study: " + info.name;
    // This text holds an entity in its second form and is therefore put into the body unescaped. A
    // study has either a horizon in days or a fixed number of app starts per device to report.
    const std::string plays = info.horizonDays ? fmt::format("over {} days", *info.horizonDays)
                                               : fmt::format("&times; {} app starts", info.sessionsPerDevice);
    page.body = fmt::format("<h1>{}</h1>\n<p class=\"sub\">{} devices {}, seed {}, study {}; {}</p>\n", Escape(page.title),
                            info.devices, plays, info.seed, Escape(info.hash), Escape(info.version));
    if (info.shardCount > 1) page.body += fmt::format("<p class=\"failed\">This file holds shard {}/{} only.</p>\n", info.shardIndex, info.shardCount);
    // The count is held against the shard's own devices, not info.devices, so a complete shard
    // gets the shard notice above without also being called unfinished.
    if (static_cast<int>(model.devicesIn) != info.ShardDevices()) {
        page.body += fmt::format("<p class=\"failed\">The batch is not finished: {} of {} devices are in.</p>\n", model.devicesIn,
                                 info.ShardDevices());
    }
    page.body += Answer(model);
    page.body += Power(model);
    page.body += Settings(model);

    // One list drives both the chart boxes and the data below, which keeps each box's data-metric
    // equal to a key in the data.
    const std::vector<std::string> differences = ChartedDifferences(guard);
    page.body += "<div id=\"charts\" data-status=\"pending\">\n";
    // With a single variant the boxes for differences are left out, while the charts per variant
    // further down stay.
    if (!model.paired.empty()) {
        page.body += fmt::format("<h2>Paired differences against {}</h2>\n<p class=\"hint\">A point per variant with its 95 % "
                                 "interval (unadjusted); the dashed line is no difference.</p>\n",
                                 Escape(model.paired.front().against));
        for (const std::string& name : differences) {
            page.body += fmt::format("<h3>{} <span class=\"hint\">({})</span></h3><div class=\"chart-box difference\" "
                                     "data-metric=\"{}\"></div>\n",
                                     Escape(name), Escape(UnitOf(name)), Escape(name));
        }
    }
    // The chart boxes are written empty, and their ids and data-metric values are what tells them
    // apart. Changing one here means changing whatever looks it up.
    page.body += "<h2>Means per variant</h2>\n<p class=\"hint\">Bars are each variant's mean, without whiskers: devices differ "
                 "from one another far more than the variants differ, so intervals of the means side by side would overlap "
                 "even where the paired difference above is clear of zero.</p>\n"
                 "<h3>Revenue per install <span class=\"hint\">(USD)</span></h3><div class=\"chart-box\" id=\"revenue\"></div>\n"
                 "<h3>Play minutes per install <span class=\"hint\">(minutes)</span></h3><div class=\"chart-box\" id=\"play\"></div>\n"
                 "<h3>Ads per play-hour</h3><div class=\"chart-box\" id=\"ads\"></div>\n"
                 "<h2>Revenue against " + Escape(guard) + "</h2>\n<p class=\"hint\">One point per variant: revenue per "
                 "install against the guard metric it is weighed against.</p>\n<div class=\"chart-box\" id=\"tradeoff\"></div>\n"
                 "<h2>Revenue per device <span class=\"hint\">(USD)</span>: distribution</h2>\n<p class=\"hint\">One outline "
                 "per variant over the same bins and scales.</p>\n<div class=\"chart-box\" id=\"histogram\"></div>\n</div>\n";
    page.body += Means(model);
    // Escaped because the summary is plain text, and a less-than sign in it would otherwise start
    // a tag.
    page.body += "<h2>The text summary</h2>\n<pre>" + Escape(results::StudySummaryText(model)) + "</pre>\n";

    // The lists are created as arrays up front: a study with one variant then has an empty
    // "paired" list, where an untouched value would be null.
    Json data{{"name", info.name}, {"guard", guard}, {"guardUnit", UnitOf(guard)}, {"differences", Json::array()},
              {"variants", Json::array()}, {"paired", Json::array()}};
    for (const std::string& name : differences) data["differences"].push_back({{"key", name}, {"unit", UnitOf(name)}});
    for (const results::VariantSummary& v : model.variants) {
        Json one{{"name", v.name}, {"devices", v.devices}, {"sessions", v.sessions}, {"metrics", Json::object()}};
        // These values are read without a check, so a name added to kBars must be a metric Find
        // knows for every variant.
        for (const char* name : kBars) one["metrics"][name] = ValueJson(v.Find(name)->value);
        // The guard comes from the model and may name no known metric, hence the check; its key is
        // then absent. When the guard is also among the bars, the same value is written twice
        // under one key.
        if (const results::Metric* g = v.Find(guard)) one["metrics"][guard] = ValueJson(g->value);
        one["deviceRevenue"] = v.deviceRevenue;
        data["variants"].push_back(std::move(one));
    }
    for (const results::PairedSummary& p : model.paired) {
        Json one{{"name", p.variant}, {"against", p.against}, {"pairs", p.pairs}, {"metrics", Json::object()}};
        for (const std::string& name : differences) {
            const size_t m = IndexOf(name);
            // A guard outside MetricNames() gets an index past the end and becomes null here, so
            // DifferenceOf is not called with it.
            one["metrics"][name] = m < p.metrics.size() ? DifferenceJson(DifferenceOf(p, m)) : Json();
        }
        data["paired"].push_back(std::move(one));
    }
    page.dataName = "STUDY";
    // The data is moved into the page, so anything to be added to it must be added above this
    // line.
    page.data = std::move(data);
    page.script = kStudyPageJs;
    return RenderPage(page, error);
}

}  // namespace gamesim::report
