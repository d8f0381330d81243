#pragma once
// What one simulated session did, as people read it: a timeline of what matters (the cover,
// the SDKs starting, every ad request with its placement and answer, shows, closes and
// revenue, analytics events, saves, the player's actions) and the session's summary with
// the checks every session must pass.
//
// Every number comes from the trace. The ads facade's request notices and the ad hub's
// not-ready causes are not SDK traffic, so the report writes them into the trace itself (as
// "request" records) and counts them from there like everything else. It listens to the
// trace from any thread (the banner network reports from its own) and to the game's notices
// on the main thread.

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/core/ads_request_notices.h"
#include "ads/core/inter_ad_close_reason.h"
#include "gamesim/player/play_outcome.h"
#include "gamesim/session/session_summary.h"
#include "gamesim/session/session_checks.h"
#include "sim/scenario/scenario.h"
#include "sim/trace/trace.h"
#include "platform/engine/object.h"
#include "startup/loading_view.h"

class MAXAdsManager;

namespace gamesim {

struct TimelineEntry {
    double t = 0.0;   // game seconds
    double rt = 0.0;  // real seconds
    std::string category;  // "cover", "sdk", "ad", "analytics", "store", "player", "log"
    std::string text;
    bool notable = false;  // drawn out (warnings, errors, refusals)
};

class SessionReport {
public:
    // `scenarioFile` is "" for the built-in session; `session` the app start's number.
    SessionReport(const sim::Scenario& scenario, sim::Trace& trace, std::string scenarioFile, int session);

    // Feed: every trace record, from whichever thread added it.
    void OnTraceRecord(const sim::TraceRecord& record);
    // Subscribes to the game's request notices and the ad hub of the running app.
    void Attach();
    // After every frame: watches the loading cover and the interstitial gate.
    void AfterFrame(const LoadingView* cover);
    // The session is over (the app still runs): `actionsRun` says which of the scenario's
    // actions were carried out, `tapTargets` what the scene lets a player tap, `agentEnd` why
    // an agent's session ended (none for a scripted one).
    void Finish(bool quitted, const std::vector<bool>& actionsRun, const std::vector<std::string>& tapTargets,
                std::optional<EndReason> agentEnd = std::nullopt);

    // A report of a trace read back from its file, with no app running: fed every record in
    // order (instead of Attach, AfterFrame and Finish), it reads the game's notices from the
    // "request" records the live report wrote, the cover from the "cover" records, the gate
    // from the "ad" gate records and the end of the session from the "session" record.
    void Replay(const sim::TraceRecord& record);
    // The end-of-session record's fields a replay needs to end the session as this one did:
    // the taps of buttons the game lacks, the actions that never ran and, for an agent, why it
    // ended. After Finish.
    nlohmann::ordered_json EndRecordFields() const;

    const std::vector<TimelineEntry>& Timeline() const { return timeline_; }
    // Complete once Finish has run.
    const SessionSummary& Summary() const { return summary_; }
    // Format -> placement -> numbers, as they stand.
    const std::map<std::string, std::map<std::string, PlacementSummary>>& Ads() const { return ads_; }
    int AppOpenAttempts() const { return summary_.appOpenCoverAttempts; }
    int AppOpenShown() const { return summary_.appOpenCoverShown; }
    std::optional<double> CoverClosedAtGame() const { return summary_.coverClosedT; }
    std::optional<double> CoverClosedAtReal() const { return summary_.coverClosedRt; }
    // Breaches of the session invariants, empty when every check passed.
    std::vector<std::string> Breaches() const { return summary_.Breaches(); }
    int SessionCount() const { return summary_.session; }
    // The checks on what the game decided and what the SDKs really did; their breaches join
    // Breaches() at Finish.
    SessionChecks& Checks() { return checks_; }
    // A replayed trace that ends before the session did: the checks whose verdict needs the end
    // (the ad on screen then, the actions and taps the run could not place, whether errors were
    // expected, what the SDKs still owed) are left unjudged, their breaches dropped. Their names.
    std::vector<std::string> LeaveEndChecksUnjudged();

    // Starts with a line that names the columns.
    void PrintTimeline(std::FILE* out, bool colour) const;
    void PrintSummary(std::FILE* out, bool colour) const { summary_.Print(out, colour); }

private:
    enum Check { kClosedOnce, kOneReward, kOneFullScreen, kAdPaidParameters, kNoErrors, kActionsRan, kKnownTaps, kAdDecisions, kChecks };
    // Under the lock: the interstitial gate and the cover as of a frame (or a replayed record).
    void FrameState(double t, double rt, bool gateOpen, bool anyCover, bool startLoading);
    void End(double t, double rt, bool quitted, const std::string& endReason, const std::vector<std::string>& unknownTaps,
             const std::vector<ActionNotRun>& actionsNotRun);

    void Add(double t, double rt, std::string category, std::string text, bool notable = false);
    void OnSdk(const sim::TraceRecord& record);
    void OnMediation(const sim::TraceRecord& record);
    void OnBanner(const sim::TraceRecord& record);
    void OnAnalytics(const sim::TraceRecord& record);
    void OnRequest(const sim::TraceRecord& record);
    void Breach(Check check, std::string text);
    PlacementSummary& Stats(const std::string& format, const std::string& placement);

    // Writes one "request" record: what the facade or the hub said about a request.
    void Request(const std::string& format, const std::string& placement, const std::string& event,
                 const std::string& reason = "");

    const sim::Scenario scenario_;  // its own copy: a caller's scenario may go before the report
    sim::Trace& trace_;
    SessionChecks checks_;
    bool replayCoverStartUp_ = false;  // a replay: the cover that is up is the start-up one
    mutable std::mutex mutex_;
    std::vector<TimelineEntry> timeline_;
    std::map<std::string, std::map<std::string, PlacementSummary>> ads_;
    SessionSummary summary_;

    // AfterFrame's last gate and cover (bits: gate open, a cover up, the start-up cover);
    // the start matches the fields below.
    int lastFrameSeen_ = 0;
    // The ads manager AfterFrame asks about the gate, kept while it lives: no look-up a frame.
    engine::Ref<MAXAdsManager> adsManager_;
    bool coverShowing_ = false;  // the start-up cover, as of the last frame
    bool coverUp_ = false;       // either cover

    // The placement of each full-screen format's latest request: its show, display failure
    // and refusals belong there.
    std::map<std::string, std::string> lastRequested_;
    std::map<std::string, bool> onScreen_;  // full-screen format -> on screen
    std::map<int, std::string> bannerKinds_;  // banner view -> "bottom_adaptive" / "bottom_collapsible"
    std::map<int, int> bannerPendingLoads_;  // banner view -> loads not answered yet

    // The interstitial gate: open or closed, what closed it last, refusals waiting for it to open.
    bool gateOpen_ = false;
    std::string gateCause_ = "start delay";
    std::vector<size_t> waitingForGate_;

    int interstitialRequests_ = 0;
    int interstitialAnswers_ = 0;
    int rewardedShows_ = 0;
    int rewardsEarned_ = 0;
};

}  // namespace gamesim
