/*
 * Turns a filled SessionSummary into its two outputs, ToJson for programs and Print for a reader.
 * Both take their ad sums from TotalsOf and Formats and their check results from the failures in
 * checks, so the figures are worked out from the stored rows at each call and never cached. They
 * rely on whoever fills the summary to keep the rows of one format together in placements, and to
 * set the game-time and real-time halves of a moment together.
 */
#include "gamesim/session/session_summary.h"

#include <fmt/format.h>

#include "sim/trace/valid_utf8.h"

namespace gamesim {

namespace {

using Json = nlohmann::ordered_json;

// A time that never came becomes JSON null, so the key stays in the output and a reader can tell
// "never happened" from 0.0.
Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// The map gives its reasons in key order, so {interval: 2, unloaded: 1} gives "interval 2,
// unloaded 1". A lone "-" stands for no refusals and keeps the table column from looking blank.
std::string RefusalText(const std::map<std::string, int>& refusals) {
    std::string text;
    for (const auto& [reason, count] : refusals) text += (text.empty() ? "" : ", ") + reason + " " + std::to_string(count);
    return text.empty() ? "-" : text;
}

// Game seconds come first, then real seconds: Times(12.5, 14) gives "12.500 g / 14.000 r".
std::string Times(double t, double rt) { return fmt::format("{:.3f} g / {:.3f} r", t, rt); }

}  // namespace

std::string CheckResult::Detail() const {
    std::string text;
    for (const auto& failure : failures) text += (text.empty() ? "" : "; ") + failure;
    return text;
}

// A format without a row gives zero totals rather than an error.
SessionSummary::Totals SessionSummary::TotalsOf(const std::string& format) const {
    Totals totals;
    for (const auto& p : placements) {
        if (!format.empty() && p.format != format) continue;
        totals.requests += p.requests;
        totals.shows += p.shows;
        totals.revenue += p.revenue;
    }
    return totals;
}

// Each row is compared with the last format taken, not with the whole list, which works because
// placements are grouped by format: banner, banner, rewarded gives {banner, rewarded}. Ungrouped
// rows such as banner, rewarded, banner would list banner twice, and Print would then repeat its
// total.
std::vector<std::string> SessionSummary::Formats() const {
    std::vector<std::string> formats;
    for (const auto& p : placements) {
        if (formats.empty() || formats.back() != p.format) formats.push_back(p.format);
    }
    return formats;
}

// The result points into placements, so use it before rows are added or removed. Null means that
// no row matches both names exactly.
const PlacementSummary* SessionSummary::Find(const std::string& format, const std::string& placement) const {
    for (const auto& p : placements) {
        if (p.format == format && p.placement == placement) return &p;
    }
    return nullptr;
}

// One check with three failures counts as three breaches. The judged flag is not looked at, so a
// breach found before a trace broke off is still reported.
std::vector<std::string> SessionSummary::Breaches() const {
    std::vector<std::string> breaches;
    for (const auto& check : checks) breaches.insert(breaches.end(), check.failures.begin(), check.failures.end());
    return breaches;
}

// ordered_json keeps keys in the order they are first assigned, so the order of the statements
// here is the order of the output.
Json SessionSummary::ToJson() const {
    Json json;
    json["scenario"] = {{"name", scenarioName}, {"file", scenarioFile}, {"seed", seed}};
    json["session"] = session;
    json["end"] = {{"t", endT}, {"rt", endRt}, {"quit", quitted}};
    if (!endReason.empty()) json["end"]["reason"] = endReason;
    json["loading_cover"] = {{"opened_t", Optional(coverOpenedT)},
                             {"opened_rt", Optional(coverOpenedRt)},
                             {"closed_t", Optional(coverClosedT)},
                             {"closed_rt", Optional(coverClosedRt)},
                             {"app_open_attempts", appOpenCoverAttempts},
                             {"app_open_shown", appOpenCoverShown}};
    Json rows = Json::array();
    for (const auto& p : placements) {
        // Started as an object so that a row without refusals gives {} rather than null. The other
        // maps and lists below start from an empty object or array for the same reason.
        Json refusals = Json::object();
        for (const auto& [reason, count] : p.refusals) refusals[reason] = count;
        rows.push_back({{"format", p.format},
                        {"placement", p.placement},
                        {"requests", p.requests},
                        {"shows", p.shows},
                        {"refusals", refusals},
                        {"revenue", p.revenue},
                        {"on_screen_at_end", p.onScreenAtEnd}});
    }
    json["placements"] = rows;
    Json totals;
    // Revenue is the one figure given over all formats; requests and shows appear in the
    // per-format objects beside it.
    totals["revenue"] = TotalsOf("").revenue;
    for (const auto& format : Formats()) {
        const Totals t = TotalsOf(format);
        totals[format] = {{"requests", t.requests}, {"shows", t.shows}, {"revenue", t.revenue}};
    }
    json["totals"] = totals;
    Json gates = Json::array();
    for (const auto& g : gateRefusals) {
        gates.push_back({{"format", "interstitial"},
                         {"placement", g.placement},
                         {"t", g.t},
                         {"rt", g.rt},
                         {"gate", g.gate},
                         {"reopened_t", Optional(g.reopenedAtT)},
                         {"reopened_rt", Optional(g.reopenedAtRt)}});
    }
    json["gate_refusals"] = gates;
    Json events = Json::object();
    for (const auto& [name, count] : analyticsEvents) events[name] = count;
    json["analytics_events"] = events;
    Json checkList = Json::array();
    for (const auto& c : checks) {
        checkList.push_back({{"name", c.name}, {"passed", c.Passed()}, {"detail", c.Detail()}});
        // The key is written only when false. Such a check also has "passed" false, so a reader
        // must look for "judged" to tell "could not be judged" from "failed".
        if (!c.judged) checkList.back()["judged"] = false;
    }
    json["checks"] = checkList;
    Json notRun = Json::array();
    for (const auto& a : actionsNotRun) {
        notRun.push_back({{"index", a.index}, {"action", a.action}, {"target", a.target}, {"when", a.when}, {"why", a.why}});
    }
    json["actions_not_run"] = notRun;
    Json faults = Json::object();
    for (const auto& [kind, count] : faultsInjected) faults[kind] = count;
    json["faults_injected"] = faults;
    return json;
}

void SessionSummary::Print(std::FILE* out, bool colour) const {
    const char* bold = colour ? "\x1b[1m" : "";
    const char* off = colour ? "\x1b[0m" : "";
    std::fprintf(out, "\n%s== %s: session %d ==%s\n", bold, scenarioName.c_str(), session, off);
    // quitted is asked first and wins over endReason. A reason other than "quit", including the
    // empty one of a scripted session, reads as time running out.
    std::fprintf(out, "scenario %s, seed %llu; ended at %s (%s)\n",
                 scenarioFile.empty() ? "(built in)" : scenarioFile.c_str(), static_cast<unsigned long long>(seed),
                 Times(endT, endRt).c_str(),
                 quitted ? "the app quit" : endReason == "quit" ? "the player left" : "time ran out");
    // Testing the game times is enough because the real times are set with them. If the cover
    // never opened, neither line is printed.
    if (coverOpenedT && coverClosedT) {
        std::fprintf(out, "behind the loading cover: %.3f game s, %.3f real s\n", *coverClosedT - *coverOpenedT,
                     *coverClosedRt - *coverOpenedRt);
    } else if (coverOpenedT) {
        std::fprintf(out, "behind the loading cover: the whole session (it never closed)\n");
    }
    std::fprintf(out, "app-open attempts behind the loading cover: %d (%d shown)\n", appOpenCoverAttempts, appOpenCoverShown);

    std::fprintf(out, "\n%s%-13s %-22s %8s %6s  %-34s %s%s\n", bold, "format", "placement", "requests", "shows", "refusals",
                 "revenue (USD)", off);
    for (const auto& p : placements) {
        std::fprintf(out, "%-13s %-22s %8d %6d  %-34s %.6f%s\n", p.format.c_str(), p.placement.c_str(), p.requests, p.shows,
                     RefusalText(p.refusals).c_str(), p.revenue, p.onScreenAtEnd ? "  (still on screen at the end)" : "");
    }
    for (const auto& format : Formats()) {
        const Totals t = TotalsOf(format);
        std::fprintf(out, "%-13s %-22s %8d %6d  %-34s %.6f\n", "total", format.c_str(), t.requests, t.shows, "", t.revenue);
    }
    const Totals all = TotalsOf("");
    std::fprintf(out, "%s%-13s %-22s %8d %6d  %-34s %.6f%s\n", bold, "total", "all formats", all.requests, all.shows, "",
                 all.revenue, off);

    if (!gateRefusals.empty()) {
        std::fprintf(out, "\n%sinterstitials refused at a closed gate%s\n", bold, off);
        for (const auto& g : gateRefusals) {
            // reopenedAtT speaks for the pair: the real time is dereferenced on the strength of
            // it.
            const std::string reopened =
                g.reopenedAtT ? "reopened at " + Times(*g.reopenedAtT, *g.reopenedAtRt) : std::string("still closed at the end");
            std::fprintf(out, "  %-22s at %s: %s, %s\n", g.placement.c_str(), Times(g.t, g.rt).c_str(), g.gate.c_str(),
                         reopened.c_str());
        }
    }

    std::fprintf(out, "\n%sanalytics events%s\n", bold, off);
    for (const auto& [name, count] : analyticsEvents) std::fprintf(out, "  %-32s %d\n", name.c_str(), count);

    if (!actionsNotRun.empty()) {
        std::fprintf(out, "\n%sactions not run: %zu%s\n", colour ? "\x1b[33m" : "", actionsNotRun.size(), off);
        for (const auto& a : actionsNotRun) {
            // The separating space belongs to the target, so an action without one leaves no
            // double gap.
            std::fprintf(out, "  actions[%zu] %s%s%s %s: %s\n", a.index, a.action.c_str(), a.target.empty() ? "" : " ",
                         a.target.c_str(), a.when.c_str(), a.why.c_str());
        }
    }

    if (!faultsInjected.empty()) {
        std::fprintf(out, "\n%sfaults injected%s\n", bold, off);
        for (const auto& [kind, count] : faultsInjected) std::fprintf(out, "  %-40s %d\n", kind.c_str(), count);
    }

    const std::vector<std::string> breaches = Breaches();
    std::string unjudged;
    size_t judged = 0;
    for (const auto& c : checks) {
        if (c.judged) ++judged;
        else unjudged += (unjudged.empty() ? "" : ", ") + c.name;
    }
    // A single unjudged check leads here. With 9 checks, 2 of them unjudged, the line reads "7 of
    // 9 judged, all 7 passed", or "7 of 9 judged, 3 breach(es)" when there are failures. The
    // second number counts failure lines, not checks, so it can exceed the number judged.
    if (!unjudged.empty()) {
        // A trace cut short: say what could not be judged rather than count it as passed.
        const std::string verdict = breaches.empty() ? fmt::format("all {} passed", judged) : fmt::format("{} breach(es)", breaches.size());
        std::fprintf(out, "\n%schecks: the trace is incomplete (it ends before the session's end); %zu of %zu judged, %s%s\n",
                     colour ? "\x1b[31m" : "", judged, checks.size(), verdict.c_str(), off);
        std::fprintf(out, "  not judged: %s\n", unjudged.c_str());
        for (const auto& c : checks) {
            for (const auto& f : c.failures) std::fprintf(out, "  - %s: %s\n", c.name.c_str(), sim::ValidUtf8(f).c_str());
        }
    } else if (breaches.empty()) {
        std::fprintf(out, "\nchecks: all %zu passed\n", checks.size());
    } else {
        std::fprintf(out, "\n%schecks: %zu breach(es)%s\n", colour ? "\x1b[31m" : "", breaches.size(), off);
        for (const auto& c : checks) {
            for (const auto& f : c.failures) std::fprintf(out, "  - %s: %s\n", c.name.c_str(), sim::ValidUtf8(f).c_str());
        }
    }
}

}  // namespace gamesim
