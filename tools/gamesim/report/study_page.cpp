#include "gamesim/report/study_page.h"

#include <fmt/format.h>

#include "gamesim/results/study_summary.h"
#include "gamesim/report/page_assets.h"
#include "gamesim/report/page_html.h"
#include "gamesim/report/study_figures.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

Json ToJson(const Interval& i) { return {{"mean", i.mean}, {"low", i.low}, {"high", i.high}}; }

std::string Cell(const Interval& i, int decimals) {
    return fmt::format("{:.{}f} <span class=\"hint\">[{:.{}f}, {:.{}f}]</span>", i.mean, decimals, i.low, decimals, i.high, decimals);
}

std::string Table(const results::StudyInfo& info, const StudyFigures& figures) {
    std::string html =
        "<h2>Summary</h2>\n<table class=\"study\">\n<tr><th>variant</th><th>remote values served</th>"
        "<th class=\"num\">devices</th><th class=\"num\">sessions</th><th class=\"num\">session-hours</th>"
        "<th class=\"num\">revenue per session (USD)</th><th class=\"num\">revenue per device (USD)</th>"
        "<th class=\"num\">interstitials per session-hour</th><th class=\"num\">rewarded per session-hour</th>"
        "<th class=\"num\">app-open per session</th><th class=\"num\">cover s per session</th><th class=\"num\">check "
        "breaches</th></tr>\n";
    for (const VariantFigures& v : figures.variants) {
        const auto served = info.remoteValues.find(v.name);
        const std::string remoteValues = served != info.remoteValues.end() ? results::RemoteValuesText(served->second) : "not recorded";
        html += fmt::format(
            "<tr class=\"variant\"><td>{}</td><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{:.1f}</td>"
            "<td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td>"
            "<td class=\"num\">{:.3f}</td><td class=\"num\">{:.2f}</td><td class=\"num\">{} in {} sessions</td></tr>\n",
            Escape(v.name), Escape(remoteValues), v.devices, v.sessions, v.hours, Cell(v.revenuePerSession, 6),
            Cell(v.revenuePerDevice, 6), Cell(v.interstitialsPerHour, 2), Cell(v.rewardedPerHour, 2), v.appOpenPerSession,
            v.coverSecondsPerSession, v.breaches, v.breachedSessions);
    }
    html += "</table>\n";
    if (figures.paired.empty()) return html;
    html += fmt::format("<table class=\"paired\">\n<tr><th>variant minus {}</th><th class=\"num\">paired devices</th>"
                        "<th class=\"num\">revenue per device (USD)</th><th class=\"num\">change</th></tr>\n",
                        Escape(figures.variants.front().name));
    for (const PairedFigures& p : figures.paired) {
        html += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td><td class=\"num\">{}</td><td class=\"num\">{:+.1f} %</td></tr>\n",
                            Escape(p.name), p.pairs, Cell(p.revenuePerDevice, 6), p.percent);
    }
    return html + "</table>\n";
}

}  // namespace

std::string StudyPage(const results::ResultsFile& file, std::string& error) {
    const results::StudyInfo& info = file.Info();
    const auto read = file.Sessions(error);
    if (!read) return {};
    const std::vector<results::SessionRow>& sessions = *read;
    const StudyFigures figures = ComputeStudyFigures(info, sessions);

    PageParts page;
    page.title = "study: " + info.name;
    page.body = fmt::format("<h1>{}</h1>\n<p class=\"sub\">{} devices &times; {} app starts, seed {}, study {}; {}</p>\n",
                            Escape(page.title), info.devices, info.sessionsPerDevice, info.seed, Escape(info.hash),
                            Escape(info.version));
    if (info.shardCount > 1) page.body += fmt::format("<p class=\"failed\">This file holds shard {}/{} only.</p>\n", info.shardIndex, info.shardCount);
    const size_t committed = file.CommittedDevices().size();
    if (static_cast<int>(committed) != info.ShardDevices()) {
        page.body += fmt::format("<p class=\"failed\">The batch is not finished: {} of {} devices are in.</p>\n", committed,
                                 info.ShardDevices());
    }
    page.body += "<p class=\"hint\">Bars are means, whiskers their 95 % intervals; hover a bar for its numbers.</p>\n";
    page.body += "<div id=\"charts\" data-status=\"pending\">\n"
                 "<h2>Revenue per session (USD)</h2><div class=\"chart-box\" id=\"revenue\"></div>\n"
                 "<h2>Ads per session-hour</h2><div class=\"chart-box\" id=\"ads\"></div>\n"
                 "<h2>Revenue per device against the first variant (paired difference, USD)</h2>"
                 "<div class=\"chart-box\" id=\"paired\"></div>\n"
                 "<h2>Revenue per device (USD): distribution</h2><div class=\"chart-box\" id=\"histogram\"></div>\n</div>\n";
    page.body += Table(info, figures);
    page.body += "<h2>The text summary</h2>\n<pre>" + Escape(results::StudySummary(info, sessions)) + "</pre>\n";

    Json data{{"name", info.name}, {"variants", Json::array()}, {"paired", Json::array()}};
    for (const VariantFigures& v : figures.variants) {
        data["variants"].push_back({{"name", v.name},
                                    {"devices", v.devices},
                                    {"sessions", v.sessions},
                                    {"revenuePerSession", ToJson(v.revenuePerSession)},
                                    {"interstitialsPerHour", ToJson(v.interstitialsPerHour)},
                                    {"rewardedPerHour", ToJson(v.rewardedPerHour)},
                                    {"deviceRevenue", v.deviceRevenue}});
    }
    for (const PairedFigures& p : figures.paired) {
        data["paired"].push_back({{"name", p.name}, {"pairs", p.pairs}, {"revenuePerDevice", ToJson(p.revenuePerDevice)},
                                  {"percent", p.percent}});
    }
    page.dataName = "STUDY";
    page.data = std::move(data);
    page.script = kStudyPageJs;
    return RenderPage(page, error);
}

}  // namespace gamesim::report
