/*
 * Builds the HTML page of one session from its trace records. SessionPage replays the records for
 * the report and the breached checks, and separately turns them into lanes. Summary and Checks
 * write their parts as HTML, while LaneData packs the lanes, the breaches and the records they
 * refer to as JSON for the page's script. Marks and breaches point at records by index, so these
 * steps have to be given the same record vector. RenderPage joins the parts, and its empty result,
 * with `error` set, is passed on to the caller.
 */
#include "gamesim/report/session_page.h"

#include <set>

#include <fmt/format.h>

#include "gamesim/report/page_assets.h"
#include "gamesim/report/page_html.h"
#include "gamesim/report/session_lanes.h"
#include "gamesim/report/session_replay.h"

namespace gamesim::report {

namespace {

using Json = nlohmann::ordered_json;

// These key names, the one-letter ones of the marks included, are what the page's script gets to
// see, so a change here needs the same change there.
Json LaneData(const SessionLanes& lanes, const std::vector<TimedBreach>& breaches,
              const std::vector<sim::TraceRecord>& records) {
    Json data;
    data["end"] = lanes.end;
    data["clock"] = Json::array();
    // A braced pair of numbers becomes a two-element array, while a braced list of pairs that
    // begin with a string, as for the lanes below, becomes an object.
    for (const auto& [rt, t] : lanes.clock) data["clock"].push_back({rt, t});
    data["lanes"] = Json::array();
    for (const Lane& l : lanes.lanes) data["lanes"].push_back({{"id", l.id}, {"name", l.name}, {"group", l.group}});
    // Marks in short form: lane, span or tick, begin, end, type, words, records.
    std::set<size_t> used;
    data["marks"] = Json::array();
    for (const Mark& m : lanes.marks) {
        data["marks"].push_back(
            {{"l", m.lane}, {"s", m.span ? 1 : 0}, {"b", m.start}, {"e", m.end}, {"k", m.type}, {"t", m.label}, {"r", m.records}});
        // Marks can share a record, such as a load that ends a back-off wait and opens a load
        // span; the set keeps it once.
        used.insert(m.records.begin(), m.records.end());
    }
    data["breaches"] = Json::array();
    for (const TimedBreach& b : breaches) {
        // A breach without a record gets null here and adds nothing to `used`.
        data["breaches"].push_back({{"text", b.text}, {"at", b.at}, {"lane", b.lane}, {"record", b.record ? Json(*b.record) : Json()}});
        if (b.record) used.insert(*b.record);
    }
    // Only the records a mark points at travel with the page.
    data["records"] = Json::object();
    // Keyed by the index as text, record 12 under "12", so the indices in the marks and breaches
    // still lead to the right record although others are left out.
    for (size_t i : used) data["records"][std::to_string(i)] = records[i].ToJson();
    return data;
}

// Game time comes first and real time second; both are doubles, so swapped arguments would compile
// unnoticed.
std::string Seconds(double t, double rt) { return fmt::format("{:.3f} game s, {:.3f} real s", t, rt); }

// A table cell, with the heading it stands under when a narrow screen turns the row into a card.
std::string Td(const std::string& label, const std::string& html, const char* cls = "") {
    // `cls` must not be null, as its first character is tested. `html` goes in as it is, so
    // callers escape the text they pass. Td("shows", "3", "num") gives a cell of class num with
    // data-label shows and the content 3; an empty label leaves data-label out.
    const std::string c = *cls ? fmt::format(" class=\"{}\"", cls) : "";
    return fmt::format("<td{}{}>{}</td>", c, label.empty() ? "" : " data-label=\"" + Escape(label) + "\"", html);
}

// The tables of the text summary: requests, shows, refusals and revenue by format and
// placement with each format's totals, the interstitials refused at a closed gate with what
// had closed it, the analytics events and the faults injected.
std::string Summary(SessionReport& report) {
    const SessionSummary& summary = report.Summary();
    std::string html = "<h2>Summary</h2>\n<p>";
    // The real time alone is tested before both are read, so the report has to set the two
    // together.
    if (report.CoverClosedAtReal()) {
        html += fmt::format("The loading cover first lifted at {:.3f} real s ({:.3f} game s). ", *report.CoverClosedAtReal(),
                            *report.CoverClosedAtGame());
    } else {
        html += "The loading cover never closed. ";
    }
    html += fmt::format("App-open attempts behind the loading cover: {} ({} shown).</p>\n", report.AppOpenAttempts(),
                        report.AppOpenShown());
    html += "<table class=\"ads reflow\">\n<tr class=\"head\"><th>format</th><th>placement</th><th class=\"num\">requests</th>"
            "<th class=\"num\">shows</th><th>refusals</th><th class=\"num\">revenue (USD)</th></tr>\n";
    for (const PlacementSummary& s : summary.placements) {
        std::string refusals;
        // The comma goes before all but the first: reasons a and b with counts 2 and 1 read "a 2,
        // b 1". The joined text is escaped once, as it enters its cell.
        for (const auto& [reason, count] : s.refusals) refusals += (refusals.empty() ? "" : ", ") + reason + " " + std::to_string(count);
        html += "<tr>" + Td("format", Escape(s.format), "name") + Td("placement", Escape(s.placement)) +
                Td("requests", std::to_string(s.requests), "num") + Td("shows", std::to_string(s.shows), "num") +
                Td("refusals", refusals.empty() ? "-" : Escape(refusals)) +
                Td("revenue (USD)", fmt::format("{:.6f}{}", s.revenue, s.onScreenAtEnd ? " (still on screen at the end)" : ""), "num") +
                "</tr>\n";
    }
    // Keeps the six columns of the rows above, with the refusals cell left empty so that revenue
    // stays under its heading.
    auto total = [](const std::string& name, const std::string& format, const SessionSummary::Totals& t) {
        return "<tr class=\"total\">" + Td("", Escape(name), "name") + Td("of", Escape(format)) +
               Td("requests", std::to_string(t.requests), "num") + Td("shows", std::to_string(t.shows), "num") + "<td></td>" +
               Td("revenue (USD)", fmt::format("{:.6f}", t.revenue), "num") + "</tr>\n";
    };
    for (const std::string& format : summary.Formats()) html += total("total", format, summary.TotalsOf(format));
    html += total("total", "all formats", summary.TotalsOf(""));
    html += "</table>\n";

    // Left out when no interstitial was refused, like the faults table further down; the analytics
    // table is written even without rows.
    if (!summary.gateRefusals.empty()) {
        html += "<h3>Interstitials refused at a closed gate</h3>\n<table class=\"gate reflow\">\n<tr class=\"head\"><th>placement</th>"
                "<th>refused at</th><th>closed by</th><th>reopened</th></tr>\n";
        for (const GateRefusal& g : summary.gateRefusals) {
            // Here too one of the two reopening times is tested for both, so they have to be set
            // together.
            html += "<tr>" + Td("placement", Escape(g.placement), "name") + Td("refused at", Seconds(g.t, g.rt)) +
                    Td("closed by", Escape(g.gate)) +
                    Td("reopened", g.reopenedAtT ? Seconds(*g.reopenedAtT, *g.reopenedAtRt) : "still closed at the end") + "</tr>\n";
        }
        html += "</table>\n";
    }

    html += "<table class=\"analytics\">\n<tr><th>analytics event</th><th class=\"num\">count</th></tr>\n";
    for (const auto& [name, count] : summary.analyticsEvents) {
        html += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td></tr>\n", Escape(name), count);
    }
    html += "</table>\n";
    if (!summary.faultsInjected.empty()) {
        html += "<table class=\"faults\">\n<tr><th>fault injected</th><th class=\"num\">count</th></tr>\n";
        for (const auto& [kind, count] : summary.faultsInjected) {
            html += fmt::format("<tr><td>{}</td><td class=\"num\">{}</td></tr>\n", Escape(kind), count);
        }
        html += "</table>\n";
    }
    return html;
}

std::string Checks(const std::vector<TimedBreach>& breaches, const SessionLanes& lanes) {
    std::string html = "<h2>Session checks</h2>\n";
    // The breach count stands in data-breaches in both outcomes, 0 here and the number of breaches
    // below, under the same id.
    if (breaches.empty()) return html + "<p id=\"checks\" class=\"passed\" data-breaches=\"0\">checks: all passed</p>\n";
    html += fmt::format("<p id=\"checks\" class=\"failed\" data-breaches=\"{}\">checks: {} breach(es)</p>\n<ul class=\"breaches\">\n",
                        breaches.size(), breaches.size());
    for (const TimedBreach& b : breaches) {
        // The lane's id stands in if no lane in the list has it; otherwise the reader sees the
        // name the page uses.
        std::string lane = b.lane;
        for (const Lane& l : lanes.lanes) {
            if (l.id == b.lane) lane = l.name;
        }
        html += fmt::format("<li class=\"breach\">{:.3f} real s, {}: {}</li>\n", b.at, Escape(lane), Escape(b.text));
    }
    return html + "</ul>\n";
}

}  // namespace

std::string SessionPage(const std::vector<sim::TraceRecord>& records, const std::string& name, std::string& error) {
    const auto replay = ReplaySession(records, name);
    const SessionLanes lanes = BuildLanes(records);
    // Borrowed from `replay`, which has to live until the page is put together.
    SessionReport& report = *replay->report;
    // Game time at the last record, the partner of lanes.end, which is real time there; an empty
    // trace gives 0 for both.
    const double gameEnd = records.empty() ? 0.0 : records.back().t;

    PageParts page;
    page.title = fmt::format("{}: session {}", replay->scenario.name, report.SessionCount());
    // The title is plain text, so it is escaped as it enters the body.
    page.body = fmt::format("<h1>{}</h1>\n<p class=\"sub\">seed {}; {:.1f} real s, {:.1f} game s; ", Escape(page.title),
                            replay->scenario.seed, lanes.end, gameEnd);
    page.body += replay->breaches.empty() ? "<span class=\"passed\">checks: all passed</span>"
                                          : fmt::format("<span class=\"failed\">checks: {} breach(es)</span>", replay->breaches.size());
    page.body += "</p>\n";
    if (!replay->complete) {
        page.body += "<p class=\"failed\">The trace has no end-of-session record: it was cut short or written by an "
                     "older gamesim, so the session number and the checks made at the end may be missing.</p>\n";
    }
    page.body += "<p class=\"hint\">The whole session fits the box at first; wheel or pinch to zoom, drag to pan the time axis; "
                 "hover a mark for its trace records.</p>\n";
    // No lane is drawn here: the box goes out empty with its status pending, and the lanes travel
    // in page.data.
    page.body += "<div id=\"lane-box\"><div id=\"timeline\" data-status=\"pending\"></div></div>\n"
                 "<div class=\"legend\" id=\"lane-legend\"></div>\n";
    page.body += Summary(report);
    page.body += Checks(replay->breaches, lanes);
    // The script finds its data in a global of this name, so the name and the script change
    // together.
    page.dataName = "SESSION";
    page.data = LaneData(lanes, replay->breaches, records);
    page.script = kSessionPageJs;
    return RenderPage(page, error);
}

}  // namespace gamesim::report
