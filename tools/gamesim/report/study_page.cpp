#include "gamesim/report/study_page.h"

#include <fmt/format.h>

#include "gamesim/report/page_assets.h"
#include "gamesim/report/page_html.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

// The metrics the charts draw, by the names the data gives them.
constexpr const char* kCharted[] = {"revenue_per_install", "play_minutes_per_install", "interstitials_per_play_hour",
                                    "rewarded_per_play_hour", "forced_ads_per_play_hour"};

Json ToJson(double mean, const std::optional<stats::Interval>& interval) {
    return {{"mean", mean}, {"low", interval ? Json(interval->low) : Json()}, {"high", interval ? Json(interval->high) : Json()}};
}
Json ToJson(const std::optional<results::MetricValue>& v) { return v ? ToJson(v->mean, v->interval) : Json(); }
Json ToJson(const std::optional<results::PairedValue>& v) { return v ? ToJson(v->difference, v->interval) : Json(); }

std::string Cell(double mean, const std::optional<stats::Interval>& interval) {
    // Enough digits for revenue in USD and for shares alike.
    const int decimals = std::abs(mean) < 1.0 ? 6 : 3;
    if (!interval) return fmt::format("{:.{}f} <span class=\"hint\">n/a (one device)</span>", mean, decimals);
    return fmt::format("{:.{}f} <span class=\"hint\">[{:.{}f}, {:.{}f}]</span>", mean, decimals, interval->low, decimals, interval->high, decimals);
}
std::string Cell(const std::optional<results::MetricValue>& v) { return v ? Cell(v->mean, v->interval) : "-"; }
std::string Cell(const std::optional<results::PairedValue>& v) { return v ? Cell(v->difference, v->interval) : "-"; }

std::string Change(const std::optional<results::PairedValue>& v) {
    return v && v->relative ? fmt::format("{:+.1f} %", 100.0 * *v->relative) : "-";
}

std::string Table(const results::StudySummaryModel& model) {
    std::string html = "<h2>Summary</h2>\n<table class=\"study\">\n<tr><th>variant</th><th>remote values served</th>"
                       "<th class=\"num\">devices</th><th class=\"num\">sessions</th><th class=\"num\">play-hours</th>"
                       "<th class=\"num\">check breaches</th></tr>\n";
    for (const results::VariantSummary& v : model.variants) {
        const std::string served = v.settings ? results::RemoteValuesText(*v.settings) : "not recorded";
        html += fmt::format(
            "<tr class=\"variant\"><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{:.1f}</td>"
            "<td class=\"num\">{} in {} sessions</td></tr>\n",
            Escape(v.name), Escape(served), v.devices, v.sessions, v.playHours, v.breaches, v.breachedSessions);
    }
    html += "</table>\n";
    if (!model.paired.empty()) {
        html += fmt::format("<table class=\"paired\">\n<tr><th>variant minus {}</th><th class=\"num\">paired devices</th>"
                            "<th class=\"num\">revenue per install (USD)</th><th class=\"num\">change</th>"
                            "<th class=\"num\">play minutes per install</th><th class=\"num\">forced ads per play-hour</th></tr>\n",
                            Escape(model.paired.front().against));
        for (const results::PairedSummary& p : model.paired) {
            html += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
                                "<td class=\"num\">{}</td><td class=\"num\">{}</td></tr>\n",
                                Escape(p.variant), p.pairs, Cell(p.Find("revenue_per_install")->value),
                                Change(p.Find("revenue_per_install")->value),
                                Cell(p.Find("play_minutes_per_install")->value), Cell(p.Find("forced_ads_per_play_hour")->value));
        }
        html += "</table>\n";
    }
    html += "<table class=\"metrics\">\n<tr><th>metric</th>";
    for (const results::VariantSummary& v : model.variants) html += "<th class=\"num\">" + Escape(v.name) + "</th>";
    for (const results::PairedSummary& p : model.paired) html += "<th class=\"num\">" + Escape(p.variant + " minus " + p.against) + "</th>";
    html += "</tr>\n";
    for (size_t m = 0; m < results::MetricNames().size(); ++m) {
        html += "<tr><td>" + Escape(results::MetricNames()[m]) + "</td>";
        for (const results::VariantSummary& v : model.variants) html += "<td class=\"num\">" + Cell(v.metrics[m].value) + "</td>";
        for (const results::PairedSummary& p : model.paired) {
            html += "<td class=\"num\">" + Cell(p.metrics[m].value);
            if (p.metrics[m].value && p.metrics[m].value->relative) {
                html += " <span class=\"hint\">(" + Change(p.metrics[m].value) + ")</span>";
            }
            html += "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

std::string StudyPage(const results::StudySummaryModel& model, std::string& error) {
    const results::StudyInfo& info = model.info;
    PageParts page;
    page.title = "study: " + info.name;
    const std::string plays = info.horizonDays ? fmt::format("over {} days", *info.horizonDays)
                                               : fmt::format("&times; {} app starts", info.sessionsPerDevice);
    page.body = fmt::format("<h1>{}</h1>\n<p class=\"sub\">{} devices {}, seed {}, study {}; {}</p>\n", Escape(page.title),
                            info.devices, plays, info.seed, Escape(info.hash), Escape(info.version));
    if (info.shardCount > 1) page.body += fmt::format("<p class=\"failed\">This file holds shard {}/{} only.</p>\n", info.shardIndex, info.shardCount);
    if (static_cast<int>(model.devicesIn) != info.ShardDevices()) {
        page.body += fmt::format("<p class=\"failed\">The batch is not finished: {} of {} devices are in.</p>\n", model.devicesIn,
                                 info.ShardDevices());
    }
    page.body += "<p class=\"hint\">Bars are means, whiskers their 95 % intervals; hover a bar for its numbers.</p>\n";
    page.body += "<div id=\"charts\" data-status=\"pending\">\n"
                 "<h2>Revenue per install (USD)</h2><div class=\"chart-box\" id=\"revenue\"></div>\n"
                 "<h2>Play minutes per install</h2><div class=\"chart-box\" id=\"play\"></div>\n"
                 "<h2>Ads per play-hour</h2><div class=\"chart-box\" id=\"ads\"></div>\n"
                 "<h2>Revenue per install against the first variant (paired difference, USD)</h2>"
                 "<div class=\"chart-box\" id=\"paired\"></div>\n"
                 "<h2>Revenue per device (USD): distribution</h2><div class=\"chart-box\" id=\"histogram\"></div>\n</div>\n";
    page.body += Table(model);
    page.body += "<h2>The text summary</h2>\n<pre>" + Escape(results::StudySummaryText(model)) + "</pre>\n";

    Json data{{"name", info.name}, {"variants", Json::array()}, {"paired", Json::array()}};
    for (const results::VariantSummary& v : model.variants) {
        Json one{{"name", v.name}, {"devices", v.devices}, {"sessions", v.sessions}};
        for (const char* name : kCharted) one[name] = ToJson(v.Find(name)->value);
        one["deviceRevenue"] = v.deviceRevenue;
        data["variants"].push_back(std::move(one));
    }
    for (size_t i = 0; i < model.paired.size(); ++i) {
        const results::PairedSummary& p = model.paired[i];
        const auto& revenue = p.Find("revenue_per_install")->value;
        const double percent = revenue && revenue->relative ? 100.0 * *revenue->relative : 0.0;
        data["paired"].push_back({{"name", p.variant}, {"pairs", p.pairs}, {"revenue_per_install", ToJson(p.Find("revenue_per_install")->value)},
                                  {"percent", percent}});
    }
    page.dataName = "STUDY";
    page.data = std::move(data);
    page.script = kStudyPageJs;
    return RenderPage(page, error);
}

}  // namespace gamesim::report
