#pragma once
// What one simulated session did, as people read it: a timeline of what matters (the cover,
// the SDKs starting, every ad request with its placement and answer, shows, closes and
// revenue, analytics events, saves, the player's actions) and a summary with the session's
// numbers and the checks every session must pass.
//
// It listens to the trace (from any thread: the banner network reports from its own) and to
// the ads facade's request notices and the ad hub (main thread).

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/core/inter_ad_close_reason.h"
#include "gamesim/session_checks.h"
#include "sim/scenario/scenario.h"
#include "sim/trace/trace.h"
#include "startup/loading_view.h"

namespace gamesim {

struct TimelineEntry {
    double t = 0.0;   // game seconds
    double rt = 0.0;  // real seconds
    std::string category;  // "cover", "sdk", "ad", "analytics", "store", "player", "log"
    std::string text;
    bool notable = false;  // drawn out (warnings, errors, refusals)
};

// Requests, shows and refusals of one format at one placement.
struct PlacementStats {
    int requests = 0;
    int shows = 0;
    std::map<std::string, int> refusals;  // by reason or cause
    double revenue = 0.0;
};

class SessionReport {
public:
    explicit SessionReport(const sim::Scenario& scenario);

    // Feed: every trace record, from whichever thread added it.
    void OnTraceRecord(const sim::TraceRecord& record);
    // Subscribes to the game's request notices and the ad hub of the running app.
    void Attach();
    // After every frame: watches the loading cover.
    void AfterFrame(const LoadingView* cover);
    // The session is over: `sessionCount` is the user record's count.
    void Finish(int sessionCount, bool quitted);

    // A report of a trace read back from its file, with no app running: fed every record in
    // order (instead of Attach, AfterFrame and Finish), it takes the game's notices from the
    // "ad" and "hub" records, the cover from the "cover" records and the end of the session
    // from the "session" record.
    void Replay(const sim::TraceRecord& record);

    const std::vector<TimelineEntry>& Timeline() const { return timeline_; }
    // Format -> placement -> numbers.
    const std::map<std::string, std::map<std::string, PlacementStats>>& Ads() const { return ads_; }
    const std::map<std::string, int>& AnalyticsEvents() const { return analyticsEvents_; }
    int AppOpenAttempts() const { return appOpenAttempts_; }
    int AppOpenShown() const { return appOpenShown_; }
    std::optional<double> CoverClosedAtGame() const { return coverClosedGame_; }
    std::optional<double> CoverClosedAtReal() const { return coverClosedReal_; }
    // Breaches of the session invariants, empty when every check passed.
    const std::vector<std::string>& Breaches() const { return breaches_; }
    int SessionCount() const { return sessionCount_; }
    // The checks on what the game decided and what the SDKs really did; their breaches join
    // Breaches() at Finish.
    SessionChecks& Checks() { return checks_; }

    void PrintTimeline(std::FILE* out, bool colour) const;
    void PrintSummary(std::FILE* out, bool colour) const;

private:
    void Add(double t, double rt, std::string category, std::string text, bool notable = false);
    void AddNow(std::string category, std::string text, bool notable = false);
    void CoverChanged(bool showing, bool startLoading, double t, double rt);
    void OnSdk(const sim::TraceRecord& record);
    void OnAnalytics(const sim::TraceRecord& record);
    void Breach(std::string text);
    PlacementStats& Stats(const std::string& format, const std::string& placement);

    // Hub and facade notices.
    void OnInterstitialRequested(const std::string& placement);
    void OnInterstitialClosed(const std::string& placement, InterAdCloseReason reason);
    void OnRewardedRequested(const std::string& placement);
    void OnRewardEarned(const std::string& placement);
    void OnRewardedNotReady(const std::string& cause);
    void OnAppOpenAttempted(bool shown);

    const sim::Scenario& scenario_;
    SessionChecks checks_;
    const sim::TraceRecord* replaying_ = nullptr;  // the record being replayed: its time is "now"
    mutable std::mutex mutex_;
    std::vector<TimelineEntry> timeline_;
    std::map<std::string, std::map<std::string, PlacementStats>> ads_;
    std::map<std::string, int> analyticsEvents_;
    std::vector<std::string> breaches_;

    bool coverShowing_ = false;
    std::optional<double> coverOpenedGame_, coverOpenedReal_, coverClosedGame_, coverClosedReal_;
    int appOpenAttempts_ = 0;
    int appOpenShown_ = 0;
    int sessionCount_ = 0;

    // Checks.
    int interstitialRequests_ = 0;
    int interstitialClosures_ = 0;
    std::optional<std::string> pendingRewarded_;  // a rewarded request not answered yet
    std::optional<std::string> lastRewardedShown_;  // the placement of the rewarded ad last shown
    int rewardedShows_ = 0;
    int rewardsEarned_ = 0;
    std::map<std::string, bool> onScreen_;  // full-screen format -> on screen
    std::map<int, std::string> bannerKinds_;  // banner view -> "adaptive" / "collapsible"
    int errorLines_ = 0;
};

}  // namespace gamesim
