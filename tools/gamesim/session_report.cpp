/*
 * Follows one game session and turns it into a timeline and per-placement ad figures, which
 * PrintTimeline and PrintSummary write out. Events arrive as trace records through OnTraceRecord
 * and as the game's own notices through the handlers that Attach subscribes; Replay feeds a
 * recorded trace through those same handlers. Some figures need both sources: a rewarded request
 * notice gives the placement and a later SDK record the show, so events must come in the order
 * they happened. mutex_ guards the timeline, the ad figures and the breaches. Finish has to run
 * before PrintSummary for the checks' breaches to appear.
 */
#include "gamesim/session_report.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_request_notices.h"
#include "platform/engine/engine.h"
#include "platform/engine/text.h"

namespace gamesim {

namespace {

// Calls that only ask or wire things up; they stay in the trace, not in the timeline.
const std::set<std::string> kQuietMediation = {
    "IsAdReady", "IsInitialized", "Configuration", "AddListener", "RemoveListener", "AddAdListener",
    "RemoveAdListener", "AddBannerListener", "RemoveBannerListener", "GetAdaptiveBannerHeight",
    "GetScreenDensity", "SetBannerExtraParameter", "SetBannerBackgroundColor", "UpdateBannerPosition", "SetSdkKey"};

// An index past the end, or args that are not an array, gives "", so callers need no test of their
// own. Strings come out without quotes and other values as JSON text: for ["rewarded", 3],
// Arg(args, 1) is "3".
std::string Arg(const nlohmann::ordered_json& args, size_t i) {
    if (!args.is_array() || i >= args.size()) return "";
    return args[i].is_string() ? args[i].get<std::string>() : args[i].dump();
}

// A parameter is an array of three, with the key first and the value last; the middle element is
// not shown, and entries of another shape are skipped. A key "level" with value 3 adds " level=3",
// whose leading space lets the result follow the event name directly.
std::string ParamText(const nlohmann::ordered_json& params) {
    std::string text;
    for (const auto& p : params) {
        if (!p.is_array() || p.size() != 3) continue;
        const auto& value = p[2];
        std::string shown = value.is_string() ? value.get<std::string>()
                            : value.is_number_float() ? engine::TextForm::Number(value.get<double>())
                                                      : value.dump();
        text += " " + p[0].get<std::string>() + "=" + shown;
    }
    return text;
}

// The notable colour wins over the category's. A category without a colour, such as "log", gives
// an empty string, which tells PrintTimeline to leave out the reset code too.
const char* Colour(const std::string& category, bool notable) {
    if (notable) return "\x1b[33m";
    if (category == "cover") return "\x1b[35m";
    if (category == "ad") return "\x1b[36m";
    if (category == "sdk") return "\x1b[34m";
    if (category == "analytics") return "\x1b[32m";
    if (category == "player") return "\x1b[1m";
    if (category == "store") return "\x1b[2m";
    return "";
}

std::string ReasonText(InterAdCloseReason reason) { return std::string(InterAdCloseReasonName(reason)); }

}  // namespace

SessionReport::SessionReport(const sim::Scenario& scenario) : scenario_(scenario) {}

// Takes no lock: the caller must already hold mutex_, as it must for Breach and Stats.
void SessionReport::Add(double t, double rt, std::string category, std::string text, bool notable) {
    timeline_.push_back({t, rt, std::move(category), std::move(text), notable});
}

// Locks mutex_ itself, so a caller must have let go of it. During Replay the time comes from the
// record, because the engine's clock does not follow a recorded session.
void SessionReport::AddNow(std::string category, std::string text, bool notable) {
    if (replaying_) {
        std::lock_guard lock(mutex_);
        return Add(replaying_->t, replaying_->rt, std::move(category), std::move(text), notable);
    }
    const auto& clock = engine::Engine::Current().GetClock();
    std::lock_guard lock(mutex_);
    Add(clock.GameTime(), clock.RealTime(), std::move(category), std::move(text), notable);
}

void SessionReport::Breach(std::string text) { breaches_.push_back(std::move(text)); }

// Looking up a row creates it with its initial counts, so call this only when there is something
// to count, or an empty row turns up in the summary.
PlacementStats& SessionReport::Stats(const std::string& format, const std::string& placement) {
    return ads_[format][placement.empty() ? "(none)" : placement];
}

// --- the trace --------------------------------------------------------------------------------

void SessionReport::OnTraceRecord(const sim::TraceRecord& record) {
    checks_.OnTraceRecord(record);
    std::lock_guard lock(mutex_);
    const auto& f = record.fields;
    if (record.kind == "log") {
        const std::string level = f.value("level", "");
        // Whatever is not "info" is highlighted and prefixed with its level; a missing level reads
        // as "" and counts as loud too.
        const bool loud = level != "info";
        if (level == "error") {
            ++errorLines_;
            // expectErrors lifts the breach but not the count or the highlighted line, so a
            // scenario that provokes errors still shows them.
            if (!scenario_.expectErrors) Breach("error logged: " + f.value("text", ""));
        }
        Add(record.t, record.rt, "log", (loud ? level + ": " : "") + f.value("text", ""), loud);
    } else if (record.kind == "analytics") {
        OnAnalytics(record);
    } else if (record.kind == "sdk") {
        OnSdk(record);
    } else if (record.kind == "store") {
        Add(record.t, record.rt, "store", f.value("op", "") == "save" ? "store saved" : "store save FAILED",
            f.value("op", "") != "save");
    } else if (record.kind == "player") {
        Add(record.t, record.rt, "player", f.value("action", "") + " " + f.value("target", ""));
    }
}

void SessionReport::OnAnalytics(const sim::TraceRecord& record) {
    const std::string name = record.fields.value("name", "");
    const auto& params = record.fields["params"];
    ++analyticsEvents_[name];
    Add(record.t, record.rt, "analytics", name + ParamText(params));
    if (name != "ad_paid") return;

    static const std::vector<std::string> kOrder = {"position", "ad_unit", "ad_format", "ad_network", "currency", "value"};
    std::vector<std::string> keys;
    for (const auto& p : params) keys.push_back(p.is_array() && !p.empty() ? p[0].get<std::string>() : "");
    // The keys are compared as an ordered list, so a missing, extra or swapped parameter is a
    // breach; an entry that is not an array gives "", which cannot match. The breach does not stop
    // the revenue below from being added.
    if (keys != kOrder) Breach("\"ad_paid\" without its six parameters in order at " + engine::TextForm::Number(record.rt) + " s");
    std::string position, format;
    double value = 0.0;
    for (const auto& p : params) {
        if (!p.is_array() || p.size() != 3) continue;
        const std::string key = p[0].get<std::string>();
        if (key == "position" && p[2].is_string()) position = p[2].get<std::string>();
        if (key == "ad_format" && p[2].is_string()) format = p[2].get<std::string>();
        if (key == "value" && p[2].is_number()) value = p[2].get<double>();
    }
    // The event's format must be spelled as in the other rows, for instance "rewarded", for the
    // revenue to land beside their requests and shows.
    Stats(format, position).revenue += value;
}

void SessionReport::OnSdk(const sim::TraceRecord& record) {
    const std::string sdk = record.fields.value("sdk", "");
    const std::string call = record.fields.value("call", "");
    const auto& args = record.fields["args"];
    auto add = [&](std::string text, bool notable = false) { Add(record.t, record.rt, "sdk", std::move(text), notable); };
    // A notice a fault made is shown as such and counted nowhere.
    if (record.fields.contains("fault")) {
        // Returning here keeps such a notice away from the counters and onScreen_ below, so a
        // duplicated display failure cannot take a show back.
        return add(sdk + ": " + call + " (" + record.fields.value("fault", "") + ")", true);
    }

    if (sdk == "mediation") {
        if (kQuietMediation.count(call)) return;
        const std::string format = Arg(args, 0);
        if (call == "InitializeSdk") return add("mediation SDK starting");
        if (call == "OnSdkInitialized") return add("mediation SDK started");
        if (call == "LoadAd") return add("mediation: load " + format);
        if (call == "OnAdLoaded") return add("mediation: " + format + " loaded from " + Arg(args, 2));
        if (call == "OnAdLoadFailed") return add("mediation: " + format + " load failed (" + Arg(args, 3) + ")");
        if (call == "ShowAd") {
            // The placement comes from the latest OnRewardedRequested, not from this call's
            // arguments. Using up pendingRewarded_ means a second ShowAd without a new request
            // adds no show, and lastRewardedShown_ keeps the placement in case the display fails.
            if (format == "rewarded" && pendingRewarded_) {
                ++Stats("rewarded", *pendingRewarded_).shows;
                ++rewardedShows_;
                lastRewardedShown_ = *pendingRewarded_;
                pendingRewarded_.reset();
            }
            if (format == "app_open") ++Stats("app_open", "app_open").shows;
            return add("mediation: show " + format);
        }
        if (call == "OnAdDisplayed") {
            onScreen_[format] = true;
            return add("mediation: " + format + " on screen");
        }
        if (call == "OnAdHidden") {
            onScreen_[format] = false;
            return add("mediation: " + format + " closed");
        }
        if (call == "OnAdDisplayFailed") {
            onScreen_[format] = false;
            // Takes back the show that ShowAd counted: after one request and one ShowAd, shows
            // goes from 1 to 0 and "display failed" becomes 1. Clearing lastRewardedShown_ keeps a
            // repeated failure from subtracting again.
            if (format == "rewarded" && lastRewardedShown_) {
                PlacementStats& stats = Stats("rewarded", *lastRewardedShown_);
                --stats.shows;
                ++stats.refusals["display failed"];
                --rewardedShows_;
                lastRewardedShown_.reset();
            }
            return add("mediation: " + format + " failed to display", true);
        }
        if (call == "OnAdReceivedReward") return add("mediation: reward granted");
        if (call == "OnAdRevenuePaid") return add("mediation: " + format + " paid " + Arg(args, 3));
        // A call without wording of its own is printed with its arguments, so a new SDK call still
        // turns up in the timeline.
        std::string text = "mediation: " + call;
        for (size_t i = 0; args.is_array() && i < args.size(); ++i) text += " " + Arg(args, i);
        return add(text);
    }
    if (sdk == "banner") {
        const std::string& verb = call;
        std::string words;  // the arguments, as the network wrote them
        for (size_t i = 0; args.is_array() && i < args.size(); ++i) words += (i ? " " : "") + Arg(args, i);
        if (verb == "adaptive_size" || verb == "listen" || verb == "height") return;
        if (verb == "initialize") return add("banner network SDK starting");
        if (verb == "initialized") return add("banner network SDK started");
        if (verb == "load") {
            // "load 2 collapsible=bottom ..." asks for the collapsible banner; "load 1" the adaptive one.
            const int view = std::atoi(Arg(args, 0).c_str());
            // Named as the banner's revenue reports name its position.
            const std::string kind =
                words.find("collapsible=") != std::string::npos ? "bottom_collapsible" : "bottom_adaptive";
            // The answers are matched by view number alone, so the kind is kept here: "load 2
            // collapsible=bottom" stores "bottom_collapsible" under 2, and "loaded 2" then counts
            // a show for it. A new load of the same view replaces the kind.
            bannerKinds_[view] = kind;
            ++Stats("banner", kind).requests;
            return add("banner: load " + kind + " (view " + std::to_string(view) + ")");
        }
        if (verb == "loaded" || verb == "load_failed") {
            const int view = std::atoi(Arg(args, 0).c_str());
            // An answer for a view with no load on record falls back to the adaptive kind. count()
            // is asked first because operator[] would add an empty kind.
            const std::string kind = bannerKinds_.count(view) ? bannerKinds_[view] : "bottom_adaptive";
            if (verb == "loaded") {
                // For a banner, being loaded counts as the show, so a view that reports "loaded"
                // twice after one load has one request and two shows.
                ++Stats("banner", kind).shows;
            } else {
                ++Stats("banner", kind).refusals["no fill"];
            }
            return add("banner: " + kind + (verb == "loaded" ? " loaded" : " load failed"));
        }
        return add("banner: " + call + (words.empty() ? "" : " " + words));
    }
    if (sdk == "analytics") {
        if (call == "CheckAndFixDependencies") return add("analytics: checking dependencies");
        if (call == "OnDependencyStatus") {
            const std::string status = Arg(args, 0);
            return add("analytics: " + (status == "Available" ? std::string("ready") : status), status != "Available");
        }
        if (call == "SetUserId") return add("analytics: user id set");
        return;
    }
    if (sdk == "remote_config") {
        if (call == "Fetch") return add("remote config: fetching");
        if (call == "OnFetchDone") return add("remote config: fetch " + Arg(args, 0));
        if (call == "Activate") return add("remote config: fetched values activated");
    }
}

// --- the game's notices -----------------------------------------------------------------------

void SessionReport::Attach() {
    // The callbacks capture this, so the report must stay alive and in place while the notices can
    // still fire. Replay calls the handlers directly and needs no subscription; using both for one
    // session would count its notices twice.
    auto& notices = AdsRequestNotices::Current();
    notices.interstitialRequested.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { OnInterstitialRequested(p); }));
    notices.interstitialClosed.Subscribe(engine::Delegate<void(const std::string&, InterAdCloseReason)>::FromCallable(
        this, [this](const std::string& p, InterAdCloseReason r) { OnInterstitialClosed(p, r); }));
    notices.rewardedRequested.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { OnRewardedRequested(p); }));
    notices.rewardEarned.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { OnRewardEarned(p); }));
    notices.appOpenAttempted.Subscribe(
        engine::Delegate<void(bool)>::FromCallable(this, [this](bool shown) { OnAppOpenAttempted(shown); }));
    AdsEventManager::OnRewardedAdsNotReadyCauseNoInternet().Subscribe(
        engine::Delegate<void()>::FromCallable(this, [this] { OnRewardedNotReady("no internet"); }));
    AdsEventManager::OnRewardedAdsNotReadyCauseLoading().Subscribe(
        engine::Delegate<void()>::FromCallable(this, [this] { OnRewardedNotReady("loading"); }));
}

void SessionReport::OnInterstitialRequested(const std::string& placement) {
    ++interstitialRequests_;
    {
        // The braces end the lock before AddNow, which takes mutex_ again; holding it across that
        // call would deadlock on a plain mutex. The handlers below follow the same shape.
        std::lock_guard lock(mutex_);
        ++Stats("interstitial", placement).requests;
    }
    AddNow("ad", "interstitial requested at " + placement);
}

void SessionReport::OnInterstitialClosed(const std::string& placement, InterAdCloseReason reason) {
    ++interstitialClosures_;
    const bool shown = reason == InterAdCloseReason::ShowSucceeded;
    {
        std::lock_guard lock(mutex_);
        // Compares running totals over all placements: after one request, a second closure makes 2
        // > 1 and is a breach. The placement named is the one whose closure tipped the balance.
        if (interstitialClosures_ > interstitialRequests_) {
            Breach("an interstitial closed action ran more often than it was requested (" + placement + ")");
        }
        PlacementStats& stats = Stats("interstitial", placement);
        // An interstitial's show is counted on its closing notice, not at ShowAd, so one still
        // open at the end has a request but no show.
        if (shown) {
            ++stats.shows;
        } else {
            ++stats.refusals[ReasonText(reason)];
        }
    }
    AddNow("ad", "interstitial " + placement + (shown ? ": shown and closed" : ": not shown (" + ReasonText(reason) + ")"),
           !shown);
}

void SessionReport::OnRewardedRequested(const std::string& placement) {
    {
        std::lock_guard lock(mutex_);
        ++Stats("rewarded", placement).requests;
        pendingRewarded_ = placement;
    }
    AddNow("ad", "rewarded requested at " + placement);
}

void SessionReport::OnRewardedNotReady(const std::string& cause) {
    std::string placement;
    {
        std::lock_guard lock(mutex_);
        // The notice carries no placement, so the pending request supplies it. It is copied out
        // because the timeline line is written after the reset. Clearing it keeps a later ShowAd
        // from counting a show for the refused request.
        placement = pendingRewarded_.value_or("(none)");
        ++Stats("rewarded", placement).refusals[cause];
        pendingRewarded_.reset();
    }
    AddNow("ad", "rewarded " + placement + ": not ready (" + cause + ")", true);
}

void SessionReport::OnRewardEarned(const std::string& placement) {
    // One reward per shown rewarded ad is checked by SessionChecks, per show.
    ++rewardsEarned_;
    AddNow("ad", "reward delivered at " + placement);
}

void SessionReport::OnAppOpenAttempted(bool shown) {
    ++appOpenAttempts_;
    if (shown) ++appOpenShown_;
    {
        std::lock_guard lock(mutex_);
        // An attempt counts as a request whether or not an ad was shown; the row's shows are
        // counted at ShowAd in OnSdk.
        ++Stats("app_open", "app_open").requests;
    }
    if (shown) AddNow("ad", "app-open ad shown");
}

void SessionReport::AfterFrame(const LoadingView* cover) {
    const auto& clock = engine::Engine::Current().GetClock();
    // A null cover counts as not showing, so a pointer that goes null while the cover was open is
    // reported as a closing.
    CoverChanged(cover && cover->IsShowing(), cover && cover->startLoading, clock.GameTime(), clock.RealTime());
}

void SessionReport::CoverChanged(bool showing, bool startLoading, double t, double rt) {
    if (showing == coverShowing_) return;
    coverShowing_ = showing;
    std::lock_guard lock(mutex_);
    if (showing) {
        // The summary keeps the first opening and the first closing. A cover opened at 0.5, closed
        // at 4.0 and opened again at 30 for an app-open ad still gives a wait of 3.5 s; the later
        // changes reach the timeline alone.
        if (!coverOpenedGame_) {
            coverOpenedGame_ = t;
            coverOpenedReal_ = rt;
        }
        Add(t, rt, "cover", startLoading ? "loading cover opened (start-up)" : "loading cover opened (app-open ad)");
    } else {
        if (!coverClosedGame_) {
            coverClosedGame_ = t;
            coverClosedReal_ = rt;
        }
        Add(t, rt, "cover", "loading cover closed");
    }
}

void SessionReport::Finish(int sessionCount, bool quitted) {
    std::lock_guard lock(mutex_);
    sessionCount_ = sessionCount;
    // PrintSummary reads breaches_ and does not ask the checks for theirs, so they are merged
    // here, after those noted during the session.
    for (auto& breach : checks_.Breaches()) Breach(std::move(breach));
    (void)quitted;
}

void SessionReport::Replay(const sim::TraceRecord& record) {
    OnTraceRecord(record);
    // OnTraceRecord uses the record's own times, so this is set just for the handlers below, which
    // reach AddNow. It points at the caller's record and is cleared before returning, or a later
    // AddNow could read a record that is gone.
    replaying_ = &record;
    const auto& f = record.fields;
    const std::string event = f.value("event", "");
    const std::string placement = f.value("placement", "");
    if (record.kind == "ad") {
        const std::string format = f.value("format", "");
        if (format == "interstitial" && event == "requested") OnInterstitialRequested(placement);
        if (format == "interstitial" && event == "closed") {
            // Turns the reason's text back into its enum value by trying the known names. Text
            // that matches none leaves None, which OnInterstitialClosed counts as a refusal.
            InterAdCloseReason reason = InterAdCloseReason::None;
            for (auto r : {InterAdCloseReason::ShowSucceeded, InterAdCloseReason::ShowFailed, InterAdCloseReason::Interval,
                           InterAdCloseReason::Unloaded}) {
                if (InterAdCloseReasonName(r) == f.value("reason", "")) reason = r;
            }
            OnInterstitialClosed(placement, reason);
        }
        if (format == "rewarded" && event == "requested") OnRewardedRequested(placement);
        if (format == "rewarded" && event == "reward") OnRewardEarned(placement);
        if (format == "app_open" && event == "attempt" && f.value("from", "") == "request") {
            OnAppOpenAttempted(f.value("result", "") == "shown");
        }
    } else if (record.kind == "hub") {
        if (event == "OnRewardedAdsNotReadyCauseNoInternet") OnRewardedNotReady("no internet");
        if (event == "OnRewardedAdsNotReadyCauseLoading") OnRewardedNotReady("loading");
    } else if (record.kind == "cover") {
        CoverChanged(event == "opened", f.value("by", "") == "start-up", record.t, record.rt);
    } else if (record.kind == "session") {
        // The checks conclude first, so that Finish can collect what they found at the session's
        // end.
        checks_.Finish(f.value("interstitial_on_screen", false));
        Finish(f.value("session", 0), f.value("quitted", false));
    }
    replaying_ = nullptr;
}

// --- printing -----------------------------------------------------------------------------------

void SessionReport::PrintTimeline(std::FILE* out, bool colour) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : timeline_) {
        const char* on = colour ? Colour(e.category, e.notable) : "";
        const char* off = colour && *on ? "\x1b[0m" : "";
        std::fprintf(out, "%9.3f g %9.3f r  %s%-9s %s%s\n", e.t, e.rt, on, e.category.c_str(), e.text.c_str(), off);
    }
}

void SessionReport::PrintSummary(std::FILE* out, bool colour) const {
    std::lock_guard lock(mutex_);
    const char* bold = colour ? "\x1b[1m" : "";
    const char* off = colour ? "\x1b[0m" : "";
    std::fprintf(out, "\n%s== %s: session %d ==%s\n", bold, scenario_.name.c_str(), sessionCount_, off);
    if (coverOpenedGame_ && coverClosedGame_) {
        std::fprintf(out, "behind the loading cover: %.3f game s, %.3f real s\n", *coverClosedGame_ - *coverOpenedGame_,
                     *coverClosedReal_ - *coverOpenedReal_);
    } else if (coverOpenedGame_) {
        std::fprintf(out, "behind the loading cover: the whole session (it never closed)\n");
    }
    const auto appOpen = ads_.find("app_open");
    // This number also covers app-open ads shown away from the loading cover. Both map levels are
    // tested before at(), which throws on a missing key; operator[] would insert one and cannot be
    // used in a const method.
    const int appOpenShows = appOpen == ads_.end() || !appOpen->second.count("app_open") ? 0 : appOpen->second.at("app_open").shows;
    std::fprintf(out, "app-open attempts behind the loading cover: %d (%d shown); app-open ads shown in all: %d\n",
                 appOpenAttempts_, appOpenShown_, appOpenShows);

    std::fprintf(out, "\n%s%-13s %-22s %8s %6s  %-28s %s%s\n", bold, "format", "placement", "requests", "shows", "refusals",
                 "revenue (USD)", off);
    for (const auto& [format, placements] : ads_) {
        for (const auto& [placement, s] : placements) {
            std::string refusals;
            for (const auto& [reason, count] : s.refusals) {
                refusals += (refusals.empty() ? "" : ", ") + reason + " " + std::to_string(count);
            }
            std::fprintf(out, "%-13s %-22s %8d %6d  %-28s %.6f\n", format.c_str(), placement.c_str(), s.requests, s.shows,
                         refusals.empty() ? "-" : refusals.c_str(), s.revenue);
        }
    }

    std::fprintf(out, "\n%sanalytics events%s\n", bold, off);
    for (const auto& [name, count] : analyticsEvents_) std::fprintf(out, "  %-32s %d\n", name.c_str(), count);

    const auto faults = checks_.FaultsInjected();
    if (!faults.empty()) {
        std::fprintf(out, "\n%sfaults injected%s\n", bold, off);
        for (const auto& [kind, count] : faults) std::fprintf(out, "  %-40s %d\n", kind.c_str(), count);
    }

    if (breaches_.empty()) {
        std::fprintf(out, "\nchecks: all passed\n");
    } else {
        std::fprintf(out, "\n%schecks: %zu breach(es)%s\n", colour ? "\x1b[31m" : "", breaches_.size(), off);
        for (const auto& b : breaches_) std::fprintf(out, "  - %s\n", b.c_str());
    }
}

}  // namespace gamesim
