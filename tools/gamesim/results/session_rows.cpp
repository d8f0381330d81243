/*
 * Builds the rows of a played session from its report and trace, and packs a device's rows into
 * bytes and back. AddSessionRows appends to a DeviceRows once per app start; Encode then turns the
 * whole into CBOR and Decode rebuilds it on the receiving side. Rows travel as arrays without
 * field names, so writer and reader must agree on the position of every value. Decode reports
 * malformed input by returning false instead of throwing.
 */
#include "gamesim/results/session_rows.h"

#include <nlohmann/json.hpp>

namespace gamesim::results {

namespace {

using Json = nlohmann::json;

// The order of this array is the format: FromJson reads by position, so a field added, removed or
// moved here must change there in the same way. Swapping two fields of the same type on one side
// would go unnoticed and mix up their values.
Json ToJson(const SessionRow& r) {
    return Json::array({r.variant, r.device, r.session, r.seed, r.duration, r.revenueInterstitial, r.revenueRewarded,
                        r.revenueAppOpen, r.revenueBanner, r.interstitialRequested, r.interstitialShown,
                        r.interstitialRefusedInterval, r.interstitialRefusedUnloaded, r.interstitialRefusedShowFailed,
                        r.interstitialRefusedNone, r.rewardedRequested, r.rewardedShown, r.rewardedRewarded,
                        r.appOpenAttempts, r.appOpenShown, r.bannerImpressions, r.coverSeconds, r.checkBreaches,
                        r.remoteConfigThrottled, r.adSeconds, r.forcedAds, r.endReason, r.startDay, r.collapsibleShows});
}

// Reads the array in the order ToJson wrote it. The commas between the calls matter: the comma
// operator runs them left to right, so the shared index steps through the fields in sequence. A
// missing element or one of the wrong type throws, which Decode catches.
void FromJson(const Json& j, SessionRow& r) {
    size_t i = 0;
    auto next = [&](auto& field) { j.at(i++).get_to(field); };
    next(r.variant), next(r.device), next(r.session), next(r.seed), next(r.duration), next(r.revenueInterstitial),
        next(r.revenueRewarded), next(r.revenueAppOpen), next(r.revenueBanner), next(r.interstitialRequested),
        next(r.interstitialShown), next(r.interstitialRefusedInterval), next(r.interstitialRefusedUnloaded),
        next(r.interstitialRefusedShowFailed), next(r.interstitialRefusedNone), next(r.rewardedRequested),
        next(r.rewardedShown), next(r.rewardedRewarded), next(r.appOpenAttempts), next(r.appOpenShown),
        next(r.bannerImpressions), next(r.coverSeconds), next(r.checkBreaches), next(r.remoteConfigThrottled),
        next(r.adSeconds), next(r.forcedAds), next(r.endReason), next(r.startDay), next(r.collapsibleShows);
}

// A reason that never occurred has no entry in the map and counts as 0.
int Refused(const PlacementSummary& stats, const std::string& reason) {
    auto it = stats.refusals.find(reason);
    return it == stats.refusals.end() ? 0 : it->second;
}

}  // namespace

// CBOR stores numbers in binary, so a double comes back equal to what was sent, with no rounding
// through decimal text. The order of the rows in each list is kept.
std::vector<uint8_t> DeviceRows::Encode() const {
    Json j = Json::object();
    j["device"] = device;
    j["sessions"] = Json::array();
    for (const auto& r : sessions) j["sessions"].push_back(ToJson(r));
    j["placements"] = Json::array();
    for (const auto& p : placements) {
        j["placements"].push_back(Json::array({p.variant, p.device, p.session, p.format, p.placement, p.requests, p.shows, p.revenue}));
    }
    j["outcomes"] = Json::array();
    for (const auto& o : outcomes) {
        j["outcomes"].push_back(Json::array({o.variant, o.device, o.draws, o.appStarts, o.daysActive, o.lastStartDay, o.churned}));
    }
    // The key is left out when nothing was exported, and Decode takes its absence as an empty
    // list, so both cases come back equal to what was encoded.
    if (!exported.empty()) {
        j["exported"] = Json::array();
        for (const auto& e : exported) j["exported"].push_back(Json::array({e.variant, e.lines}));
    }
    return Json::to_cbor(j);
}

// Use `out` only when this returns true. Bytes that are not CBOR leave it as it was, but a failure
// further on, such as a row that is too short, leaves it reset and partly filled.
bool DeviceRows::Decode(const std::vector<uint8_t>& bytes, DeviceRows& out) {
    try {
        const Json j = Json::from_cbor(bytes);
        out = DeviceRows{};
        j.at("device").get_to(out.device);
        // The new row is appended first and then filled in place through the reference
        // emplace_back returns.
        for (const auto& s : j.at("sessions")) FromJson(s, out.sessions.emplace_back());
        for (const auto& p : j.at("placements")) {
            PlacementRow& r = out.placements.emplace_back();
            p.at(0).get_to(r.variant), p.at(1).get_to(r.device), p.at(2).get_to(r.session), p.at(3).get_to(r.format),
                p.at(4).get_to(r.placement), p.at(5).get_to(r.requests), p.at(6).get_to(r.shows), p.at(7).get_to(r.revenue);
        }
        for (const auto& o : j.at("outcomes")) {
            DeviceOutcomeRow& r = out.outcomes.emplace_back();
            o.at(0).get_to(r.variant), o.at(1).get_to(r.device), o.at(2).get_to(r.draws), o.at(3).get_to(r.appStarts),
                o.at(4).get_to(r.daysActive), o.at(5).get_to(r.lastStartDay), o.at(6).get_to(r.churned);
        }
        if (const auto e = j.find("exported"); e != j.end()) {
            for (const auto& each : *e) {
                ExportedEvents& r = out.exported.emplace_back();
                each.at(0).get_to(r.variant), each.at(1).get_to(r.lines);
            }
        }
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// Appends one session row and one placement row per format and placement. It does not set
// rows.device or touch outcomes and exported, which are left to the caller, and since it only
// appends, calls must come in the order the rows are to be written: variant by variant, app start
// by app start. The result must hold a report, which is dereferenced unchecked.
void AddSessionRows(const SessionResult& result, const std::string& variant, int device, int session, int64_t seed,
                    const AppStartPlace& place, DeviceRows& rows) {
    const SessionReport& report = *result.report;
    SessionRow row;
    row.variant = variant;
    row.device = device;
    row.session = session;
    row.seed = seed;
    row.duration = result.realSeconds;
    row.adSeconds = result.play.adSeconds;
    row.forcedAds = result.play.forcedAds;
    row.collapsibleShows = result.play.collapsibleShows;
    // The horizon takes precedence over whatever end reason the session gives itself.
    row.endReason = place.cutByHorizon ? "horizon" : EndReasonName(result.play.endReason);
    row.startDay = place.startDay;
    for (const auto& [format, placements] : report.Ads()) {
        for (const auto& [placement, stats] : placements) {
            // Every format gets its placement rows, but only the four named below also add to the
            // session row. Two interstitial placements with 2 and 3 shows give two placement rows
            // and an interstitialShown of 5.
            rows.placements.push_back({variant, device, session, format, placement, stats.requests, stats.shows, stats.revenue});
            if (format == "interstitial") {
                row.revenueInterstitial += stats.revenue;
                row.interstitialRequested += stats.requests;
                row.interstitialShown += stats.shows;
                row.interstitialRefusedInterval += Refused(stats, "Interval");
                row.interstitialRefusedUnloaded += Refused(stats, "Unloaded");
                row.interstitialRefusedShowFailed += Refused(stats, "ShowFailed");
                row.interstitialRefusedNone += Refused(stats, "None");
            } else if (format == "rewarded") {
                row.revenueRewarded += stats.revenue;
                row.rewardedRequested += stats.requests;
                row.rewardedShown += stats.shows;
            } else if (format == "app_open") {
                row.revenueAppOpen += stats.revenue;
                row.appOpenAttempts += stats.requests;  // every attempt: the loading cover's and on resume
                row.appOpenShown += stats.shows;
            } else if (format == "banner") {
                row.revenueBanner += stats.revenue;
            }
        }
    }
    // Rewards granted and banner impressions are read off the trace.
    result.trace.ForEachRecord([&row](const sim::TraceRecord& record) {
        // A reward counts only if the mediation record carries no "fault" field. Absent "sdk" or
        // "call" fields read as empty text and so do not match.
        if (record.kind == "sdk") {
            if (record.fields.value("sdk", "") == "mediation" && record.fields.value("call", "") == "OnAdReceivedReward" &&
                !record.fields.contains("fault")) {
                ++row.rewardedRewarded;
            }
        } else if (record.kind == "analytics" && record.fields.value("name", "") == "ad_impr") {
            // Parameters are arrays of three with the name first and the value last; the middle
            // element is not looked at. Entries of another shape are skipped.
            for (const auto& p : record.fields["params"]) {
                if (p.is_array() && p.size() == 3 && p[0] == "ad_format" && p[2] == "banner") ++row.bannerImpressions;
            }
        }
    });
    // If the cover never closed, the whole session counts as time behind it: a 12-second session
    // gives 12.
    row.coverSeconds = report.CoverClosedAtReal().value_or(result.realSeconds);
    // A session cut short by its drawn length leaves the scenario's later actions unplayed by
    // design; every other check counts.
    for (const auto& check : report.Summary().checks) {
        // Failures are counted, not failed checks, so one check that failed three times adds 3.
        if (check.name != "all_actions_ran") row.checkBreaches += static_cast<int>(check.failures.size());
    }
    rows.sessions.push_back(std::move(row));
}

}  // namespace gamesim::results
