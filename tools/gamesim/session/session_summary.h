#pragma once
// The numbers of one played session, as one model: the text summary and the JSON summary are
// both written from it, so they cannot disagree. The session report fills it in; new checks
// and new numbers are added here, and both forms show them.

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamesim {

// Requests, shows and refusals of one format at one placement, as the trace has them.
struct PlacementSummary {
    std::string format;     // "interstitial", "rewarded", "app_open", "banner"
    std::string placement;  // the name the game reported ("(none)" without one)
    int requests = 0;
    int shows = 0;  // impressions on screen
    std::map<std::string, int> refusals;  // by reason or cause
    double revenue = 0.0;  // US dollars, from the "ad_paid" events
    bool onScreenAtEnd = false;  // a show still on screen when the session ended
};

// An interstitial refused because its gate was closed, with what had closed it and when it
// opened again.
struct GateRefusal {
    std::string placement;
    double t = 0.0, rt = 0.0;
    std::string gate;  // "start delay", "interstitial on screen", "interstitial interval", "rewarded interval"
    std::optional<double> reopenedAtT, reopenedAtRt;  // none: still closed at the end
};

// A scenario action that was never carried out.
struct ActionNotRun {
    size_t index = 0;  // in the file's "actions"
    std::string action;  // "tap", "pause", ...
    std::string target;
    std::string when;  // "at 12" or "at_real 70"
    std::string why;
};

// One of the checks every session must pass.
struct CheckResult {
    std::string name;
    std::vector<std::string> failures;  // one line per breach; none when it passed
    // False when what the check needs was not there to judge (a trace cut short before the
    // session's end): neither passed nor failed.
    bool judged = true;

    bool Passed() const { return judged && failures.empty(); }
    std::string Detail() const;  // the failures joined by "; "
};

struct SessionSummary {
    std::string scenarioName;
    std::string scenarioFile;  // "" for the built-in default session
    uint64_t seed = 0;
    int session = 0;
    double endT = 0.0, endRt = 0.0;  // game and real seconds when the session ended
    bool quitted = false;
    // How an agent's session ended: "quit" (the player left) or "cap" (its time ran out).
    // Empty for a scripted session, which ends as its actions and duration say.
    std::string endReason;

    std::optional<double> coverOpenedT, coverOpenedRt, coverClosedT, coverClosedRt;
    int appOpenCoverAttempts = 0;  // tried by the loading cover at start-up
    int appOpenCoverShown = 0;

    std::vector<PlacementSummary> placements;  // by format, then placement
    std::vector<GateRefusal> gateRefusals;
    std::map<std::string, int> analyticsEvents;
    std::vector<CheckResult> checks;
    std::vector<ActionNotRun> actionsNotRun;
    std::map<std::string, int> faultsInjected;  // "mediation duplicate_notice" -> times injected

    // Totals of one format, or of all (format "").
    struct Totals {
        int requests = 0;
        int shows = 0;
        double revenue = 0.0;
    };
    Totals TotalsOf(const std::string& format) const;
    std::vector<std::string> Formats() const;  // the formats that have a row, in row order
    const PlacementSummary* Find(const std::string& format, const std::string& placement) const;

    // The details of the failed checks, one per breach.
    std::vector<std::string> Breaches() const;

    nlohmann::ordered_json ToJson() const;
    void Print(std::FILE* out, bool colour) const;
};

}  // namespace gamesim
