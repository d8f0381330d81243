/*
 * Builds a session's timeline, per-placement ad counts and check results from trace records.
 * Attach turns the game's notices into "request" records, OnTraceRecord sends each record by kind
 * to a handler that adds timeline lines and counts, and AfterFrame feeds in the gate and the
 * cover. Finish works out which actions never ran and calls End, which settles the checks that
 * need the whole session. Replay drives OnTraceRecord, FrameState and End from a trace read back.
 * mutex_ guards the shared state; the record handlers, FrameState and Add expect it held.
 */
#include "gamesim/session/session_report.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "ads/core/ads_event_manager.h"
#include "ads/mediation/max_ads_manager.h"
#include "gamesim/session/record_fields.h"
#include "platform/engine/engine.h"
#include "platform/engine/text.h"
#include "sim/trace/valid_utf8.h"

namespace gamesim {

namespace {

// Calls that only ask or wire things up; they stay in the trace, not in the timeline.
const std::set<std::string, std::less<>> kQuietMediation = {
    "IsAdReady", "IsInitialized", "Configuration", "AddListener", "RemoveListener", "AddAdListener",
    "RemoveAdListener", "AddBannerListener", "RemoveBannerListener", "GetAdaptiveBannerHeight",
    "GetScreenDensity", "SetBannerExtraParameter", "SetBannerBackgroundColor", "UpdateBannerPosition", "SetSdkKey"};

// The checks, in the order the summary lists them.
const char* const kCheckNames[] = {"interstitial_closed_once", "one_reward_per_rewarded_show", "one_full_screen_ad_at_a_time",
                                   "ad_paid_parameters",       "no_error_lines",               "all_actions_ran",
                                   "known_tap_names",          "ad_decisions_hold"};

// The banner network's load error codes.
constexpr int kNoNetworkCode = 2;

// Each parameter is a three-element array with its name at 0 and its value at 2; entries of
// another shape are skipped. Every pair starts with a space, so the result can follow the event's
// name directly: a position of "home" gives " position=home".
std::string ParamText(const nlohmann::ordered_json& params) {
    std::string text;
    for (const auto& p : params) {
        if (!p.is_array() || p.size() != 3) continue;
        const auto& value = p[2];
        text += ' ';
        text += TextOf(p[0]);
        text += '=';
        if (value.is_string()) {
            text += TextOf(value);
        } else {
            text += value.is_number_float() ? engine::TextForm::Number(value.get<double>()) : JsonText(value);
        }
    }
    return text;
}

// Notable wins over the category, so a failed SDK call is yellow and not blue. An empty result
// means no colour, and PrintTimeline then leaves out the reset code too.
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

// "bottom_collapsible" for a load that asks for the collapsible banner, as the banner's
// revenue reports name its position.
std::string BannerKind(const std::string& loadWords) {
    return loadWords.find("collapsible=") != std::string::npos ? "bottom_collapsible" : "bottom_adaptive";
}

}  // namespace

SessionReport::SessionReport(const sim::Scenario& scenario, sim::Trace& trace, std::string scenarioFile, int session)
    : scenario_(scenario), trace_(trace) {
    summary_.scenarioName = scenario.name;
    summary_.scenarioFile = std::move(scenarioFile);
    summary_.seed = scenario.seed;
    summary_.session = session;
    // Breach uses a Check as an index into this list, so kCheckNames has to keep the order of that
    // enum.
    for (const char* name : kCheckNames) summary_.checks.push_back({name, {}});
}

void SessionReport::Add(double t, double rt, std::string category, std::string text, bool notable) {
    timeline_.push_back({t, rt, std::move(category), std::move(text), notable});
}

void SessionReport::Breach(Check check, std::string text) { summary_.checks[check].failures.push_back(std::move(text)); }

// Makes the entry on first use. The names are stored in the entry as well as in the keys, because
// End copies the entries out into a flat list where the keys are gone. An empty placement is
// listed as "(none)".
PlacementSummary& SessionReport::Stats(const std::string& format, const std::string& placement) {
    const std::string name = placement.empty() ? "(none)" : placement;
    PlacementSummary& stats = ads_[format][name];
    stats.format = format;
    stats.placement = name;
    return stats;
}

// --- the trace --------------------------------------------------------------------------------

void SessionReport::OnTraceRecord(const sim::TraceRecord& record) {
    // SessionChecks has a mutex of its own, so it is fed before this report's lock is taken.
    checks_.OnTraceRecord(record);
    std::lock_guard lock(mutex_);
    const auto& f = record.fields;
    const std::string_view kind = record.kind;
    if (kind == "log") {
        const std::string level = FieldOr(f, "level", "");
        // Any level but "info", a missing one included, makes the line notable and puts the level
        // in front of the text. Only "error" fails the check, and only when the scenario does not
        // expect errors.
        const bool loud = level != "info";
        if (level == "error" && !scenario_.expectErrors) Breach(kNoErrors, "error logged: " + FieldOr(f, "text", ""));
        Add(record.t, record.rt, "log", (loud ? level + ": " : "") + FieldOr(f, "text", ""), loud);
    } else if (kind == "analytics") {
        OnAnalytics(record);
    } else if (kind == "sdk") {
        OnSdk(record);
    } else if (kind == "request") {
        OnRequest(record);
    } else if (kind == "store") {
        const bool saved = FieldText(f, "op") == "save";
        Add(record.t, record.rt, "store", saved ? "store saved" : "store save FAILED", !saved);
    } else if (kind == "player") {
        Add(record.t, record.rt, "player", FieldOr(f, "action", "") + " " + FieldOr(f, "target", ""));
    } else if (kind == "fault" && FieldText(f, "fault") == "missing_hidden") {
        onScreen_[ArgOf(FieldOf(f, "args"), 0)] = false;  // gone from the screen, without a word
    }
}

void SessionReport::OnAnalytics(const sim::TraceRecord& record) {
    const std::string name = FieldOr(record.fields, "name", "");
    const auto& params = FieldOf(record.fields, "params");
    ++summary_.analyticsEvents[name];
    Add(record.t, record.rt, "analytics", name + ParamText(params));
    if (name != "ad_paid") return;

    static const std::vector<std::string> kOrder = {"position", "ad_unit", "ad_format", "ad_network", "currency", "value"};
    std::vector<std::string> keys;
    // A malformed parameter still adds an empty key, so it cannot drop out and let the rest match.
    // The comparison covers number, names and order; a record without parameters gives an empty
    // list and fails too.
    for (const auto& p : params) keys.push_back(p.is_array() && !p.empty() ? ValueOr<std::string>(p[0], "") : "");
    if (keys != kOrder) {
        Breach(kAdPaidParameters, "\"ad_paid\" without its six parameters in order at " + engine::TextForm::Number(record.rt) + " s");
    }
    std::string position, format;
    double value = 0.0;
    // The values are looked up by name, not by place, so the revenue is still counted when the
    // order check above has failed.
    for (const auto& p : params) {
        if (!p.is_array() || p.size() != 3) continue;
        const std::string key = ValueOr<std::string>(p[0], "");
        if (key == "position" && p[2].is_string()) position = p[2].get<std::string>();
        if (key == "ad_format" && p[2].is_string()) format = p[2].get<std::string>();
        if (key == "value" && p[2].is_number()) value = p[2].get<double>();
    }
    // The sums go by the format and position the event itself reports, not by the last request.
    // Payments of 0.01 and 0.02 for the same pair add up to 0.03 on one entry; an event without a
    // position adds to "(none)".
    Stats(format, position).revenue += value;
}

void SessionReport::OnSdk(const sim::TraceRecord& record) {
    const std::string_view sdk = FieldText(record.fields, "sdk");
    const std::string_view call = FieldText(record.fields, "call");
    const auto& args = FieldOf(record.fields, "args");
    auto add = [&](std::string text, bool notable = false) { Add(record.t, record.rt, "sdk", std::move(text), notable); };
    // A notice a fault made is shown as such and counted nowhere; but a full-screen ad that
    // such a notice ends is off the screen all the same (a display failure after the show).
    if (record.fields.contains("fault")) {
        if (sdk == "mediation" && (call == "OnAdHidden" || call == "OnAdDisplayFailed")) onScreen_[ArgOf(args, 0)] = false;
        return add(fmt::format("{}: {} ({})", sdk, call, FieldText(record.fields, "fault")), true);
    }

    // Records a fault made have returned above, so the shows, refusals and loads counted in
    // OnMediation and OnBanner come from genuine notices alone.
    if (sdk == "mediation") return OnMediation(record);
    if (sdk == "banner") return OnBanner(record);
    if (sdk == "analytics") {
        if (call == "CheckAndFixDependencies") return add("analytics: checking dependencies");
        if (call == "OnDependencyStatus") {
            const std::string status = ArgOf(args, 0);
            return add("analytics: " + (status == "Available" ? std::string("ready") : status), status != "Available");
        }
        if (call == "SetUserId") return add("analytics: user id set");
        return;
    }
    if (sdk == "remote_config") {
        if (call == "Fetch") return add("remote config: fetching");
        if (call == "OnFetchDone") return add("remote config: fetch " + ArgOf(args, 0), ArgOf(args, 0) != "completed");
        if (call == "Activate") return add("remote config: fetched values activated");
    }
}

// Besides writing the timeline it keeps state that others read: onScreen_ for the full-screen
// check and for End, gateCause_ for the interval refusals noted in OnRequest, and rewardedShows_
// for the reward check. Shows and display failures are credited to the placement last requested
// for the format, so the request has to be read before them.
void SessionReport::OnMediation(const sim::TraceRecord& record) {
    const std::string_view call = FieldText(record.fields, "call");
    const auto& args = FieldOf(record.fields, "args");
    auto add = [&](std::string text, bool notable = false) { Add(record.t, record.rt, "sdk", std::move(text), notable); };
    // The set's transparent comparison looks the view up without building a string. Quiet calls
    // leave before any state changes, so a call that has to be counted must not be in that set.
    if (kQuietMediation.count(call)) return;
    const std::string format = ArgOf(args, 0);

    if (call == "InitializeSdk") {
        gateCause_ = "start delay";  // the manager closes the gate for its first seconds as it starts the SDK
        return add("mediation SDK starting");
    }
    if (call == "OnSdkInitialized") return add("mediation SDK started");
    if (call == "LoadAd") return add("mediation: load " + format);
    if (call == "OnAdLoaded") return add("mediation: " + format + " loaded from " + ArgOf(args, 2));
    if (call == "OnAdLoadFailed") return add("mediation: " + format + " load failed (" + ArgOf(args, 3) + ")");
    if (call == "ShowAd") {
        // gateCause_ holds the latest event that accounts for a closed gate. It moves from here to
        // "interstitial interval" when the ad is hidden or fails to display, and an interval
        // refusal copies whatever it holds at that moment.
        if (format == "interstitial") gateCause_ = "interstitial on screen";
        return add("mediation: show " + format);
    }
    if (call == "OnAdDisplayed") {
        // The others are checked before this format is marked. If "rewarded" is still marked when
        // an interstitial is displayed, the pair is a breach; the same format displayed again is
        // not compared with itself.
        for (const auto& [other, shown] : onScreen_) {
            if (shown && other != format) {
                Breach(kOneFullScreen, "two full-screen ads on screen at once: " + other + " and " + format + " at " +
                                           engine::TextForm::Number(record.rt) + " s");
            }
        }
        onScreen_[format] = true;
        // With no request read for this format, lastRequested_ gives an empty placement and the
        // show is counted under "(none)".
        ++Stats(format, lastRequested_[format]).shows;
        if (format == "rewarded") ++rewardedShows_;
        return add("mediation: " + format + " on screen");
    }
    if (call == "OnAdHidden") {
        onScreen_[format] = false;
        if (format == "interstitial") gateCause_ = "interstitial interval";
        if (format == "rewarded") gateCause_ = "rewarded interval";
        return add("mediation: " + format + " closed");
    }
    if (call == "OnAdDisplayFailed") {
        onScreen_[format] = false;
        // The interstitial's failure reaches the summary as its close reason, ShowFailed.
        if (format == "interstitial") {
            gateCause_ = "interstitial interval";
        } else {
            ++Stats(format, lastRequested_[format]).refusals["display failed"];
        }
        return add("mediation: " + format + " failed to display", true);
    }
    if (call == "OnAdReceivedReward") return add("mediation: reward granted");
    if (call == "OnAdRevenuePaid") return add("mediation: " + format + " paid " + ArgOf(args, 3));
    // A call not named above still gets a line, with its arguments in order, so it does not drop
    // out of the timeline unseen.
    std::string text = "mediation: " + std::string(call);
    for (size_t i = 0; args.is_array() && i < args.size(); ++i) text += " " + ArgOf(args, i);
    add(text);
}

void SessionReport::OnBanner(const sim::TraceRecord& record) {
    const std::string_view verb = FieldText(record.fields, "call");
    const auto& args = FieldOf(record.fields, "args");
    auto add = [&](std::string text, bool notable = false) { Add(record.t, record.rt, "sdk", std::move(text), notable); };
    std::string words;  // the arguments, as the network wrote them
    // Words are joined by single spaces with none in front. BannerKind searches this text for the
    // collapsible parameter.
    for (size_t i = 0; args.is_array() && i < args.size(); ++i) words += (i ? " " : "") + ArgOf(args, i);
    if (verb == "adaptive_size" || verb == "listen" || verb == "height") return;
    if (verb == "initialize") return add("banner network SDK starting");
    if (verb == "initialized") return add("banner network SDK started");

    // atoi gives 0 for a missing or non-numeric argument, so such a record is taken as one of view
    // 0.
    const int view = std::atoi(ArgOf(args, 0).c_str());
    // The kind comes from the view's latest load; a view with no load read yet counts as adaptive.
    // Asking with count first keeps the lookup from adding an empty kind.
    const std::string kind = bannerKinds_.count(view) ? bannerKinds_[view] : "bottom_adaptive";
    if (verb == "load") {
        // `kind` above was read before this load, so from here the stored value is used: a view
        // loaded first as adaptive and then as collapsible counts its second request under
        // "bottom_collapsible".
        bannerKinds_[view] = BannerKind(words);
        ++bannerPendingLoads_[view];
        ++Stats("banner", bannerKinds_[view]).requests;
        return add("banner: load " + bannerKinds_[view] + " (view " + std::to_string(view) + ")");
    }
    if (verb == "loaded" || verb == "load_failed") {
        // A view's own refresh answers no load of the game's.
        const bool answersLoad = bannerPendingLoads_[view] > 0;
        // One load raises the count to 1 and the first answer takes it back to 0. A further
        // "loaded" or "load_failed" for that view is then shown as a refresh, and its failure adds
        // no refusal.
        if (answersLoad) --bannerPendingLoads_[view];
        // Every code but the no-network one is summed up as "no fill". The cause is worked out for
        // a successful load as well, but only a failure uses it.
        const std::string cause = std::atoi(ArgOf(args, 1).c_str()) == kNoNetworkCode ? "no internet" : "no fill";
        if (verb == "load_failed" && answersLoad) ++Stats("banner", kind).refusals[cause];
        return add("banner: " + kind + (answersLoad ? "" : " refresh") +
                       (verb == "loaded" ? " loaded" : " load failed (" + cause + ")"),
                   verb != "loaded");
    }
    if (verb == "paid") {
        // A paid impression: the ad has been on screen long enough to count.
        ++Stats("banner", kind).shows;
        return add("banner: " + kind + " impression paid " + ArgOf(args, 1) + " " + ArgOf(args, 2) + " micros");
    }
    add("banner: " + std::string(verb) + (words.empty() ? "" : " " + words));
}

void SessionReport::OnRequest(const sim::TraceRecord& record) {
    const auto& f = record.fields;
    const std::string format = FieldOr(f, "format", "");
    const std::string placement = FieldOr(f, "placement", "");
    const std::string_view event = FieldText(f, "event");
    const std::string reason = FieldOr(f, "reason", "");
    auto add = [&](std::string text, bool notable = false) { Add(record.t, record.rt, "ad", std::move(text), notable); };
    // The entry is made whatever the event is, so a placement shows up in the summary even if only
    // an answer was read for it.
    PlacementSummary& stats = Stats(format, placement);

    if (event == "requested") {
        ++stats.requests;
        // SDK notices name a format but no placement, and the not-ready events name neither. Both
        // find their placement through this, so a new request takes over whatever comes next for
        // its format.
        lastRequested_[format] = placement;
        if (format == "interstitial") ++interstitialRequests_;
        if (format == "app_open") {
            if (FieldOr(f, "cover", false)) ++summary_.appOpenCoverAttempts;
            return;  // its answer follows at once
        }
        return add(format + " requested at " + placement);
    }
    if (event == "refused") {
        ++stats.refusals[reason];
        if (format == "interstitial") {
            // A refusal answers its request just as a close does. End subtracts these answers from
            // the requests, so a refusal left out would look like a closed action that never ran.
            ++interstitialAnswers_;
            if (reason == std::string(InterAdCloseReasonName(InterAdCloseReason::Interval))) {
                summary_.gateRefusals.push_back({placement, record.t, record.rt, gateCause_, std::nullopt, std::nullopt});
                // Indexes are kept rather than pointers, because gateRefusals may move its
                // elements as it grows. FrameState fills in the reopening time and empties the
                // list when the gate next opens.
                waitingForGate_.push_back(summary_.gateRefusals.size() - 1);
            }
            return add("interstitial " + placement + ": not shown (" + reason + ")", true);
        }
        if (format == "rewarded") return add("rewarded " + placement + ": not ready (" + reason + ")", true);
        // What is left is taken to be an app-open ad: interstitial and rewarded refusals have
        // returned by now.
        return add("app-open ad at " + placement + ": refused (" + reason + ")", true);
    }
    if (event == "shown") {  // an app-open show started
        if (FieldOr(f, "cover", false)) ++summary_.appOpenCoverShown;
        return add("app-open ad shown at " + placement);
    }
    if (event == "closed") {
        ++interstitialAnswers_;
        const bool shown = reason == std::string(InterAdCloseReasonName(InterAdCloseReason::ShowSucceeded));
        // An interstitial that failed to display is counted here under its close reason, which is
        // why OnMediation adds no refusal for it.
        if (!shown) ++stats.refusals[reason];
        // Answers are compared with requests as totals: with one request read, a second answer
        // that is a close makes 2 > 1 and is reported at once. The opposite case, too few answers,
        // can only be judged in End.
        if (interstitialAnswers_ > interstitialRequests_) {
            Breach(kClosedOnce, "an interstitial closed action ran more often than it was requested (" + placement + ")");
        }
        return add("interstitial " + placement + (shown ? ": shown and closed" : ": not shown (" + reason + ")"), !shown);
    }
    if (event == "reward") {
        ++rewardsEarned_;
        // This too compares totals. Two shows followed by two rewards pass (2 > 2 is false) even
        // if both rewards came after the second show; SessionChecks, which ties a reward to the
        // latest display, reports that case.
        if (rewardsEarned_ > rewardedShows_) {
            Breach(kOneReward, "a reward action ran more often than rewarded ads were shown (" + placement + ")");
        }
        return add("reward delivered at " + placement);
    }
}

// --- the game's notices -----------------------------------------------------------------------

void SessionReport::Request(const std::string& format, const std::string& placement, const std::string& event,
                            const std::string& reason) {
    // The reason is left out when empty; OnRequest reads a missing one as empty, so both forms
    // mean the same to it.
    if (reason.empty()) return trace_.Add("request", {{"format", format}, {"placement", placement}, {"event", event}});
    trace_.Add("request", {{"format", format}, {"placement", placement}, {"event", event}, {"reason", reason}});
}

// The handlers only write records and count nothing themselves. The counting is left to
// OnTraceRecord, so a trace read back through Replay yields the same numbers without any notices.
void SessionReport::Attach() {
    auto& notices = AdsRequestNotices::Current();
    notices.interstitialRequested.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { Request("interstitial", p, "requested"); }));
    notices.interstitialClosed.Subscribe(engine::Delegate<void(const std::string&, InterAdCloseReason)>::FromCallable(
        this, [this](const std::string& p, InterAdCloseReason r) {
            // Answered at once is a refusal; after a show, a close.
            const bool afterShow = r == InterAdCloseReason::ShowSucceeded || r == InterAdCloseReason::ShowFailed;
            Request("interstitial", p, afterShow ? "closed" : "refused", std::string(InterAdCloseReasonName(r)));
        }));
    notices.rewardedRequested.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { Request("rewarded", p, "requested"); }));
    notices.rewardEarned.Subscribe(engine::Delegate<void(const std::string&)>::FromCallable(
        this, [this](const std::string& p) { Request("rewarded", p, "reward"); }));
    notices.appOpenAnswered.Subscribe(engine::Delegate<void(const std::string&, AppOpenAnswer, bool)>::FromCallable(
        this, [this](const std::string& p, AppOpenAnswer answer, bool) {
            bool cover = false;
            {
                // The lock covers the read alone and is released before trace_.Add. OnTraceRecord
                // takes the same mutex, so a record handed to it on this thread with the lock
                // still held would deadlock.
                std::lock_guard lock(mutex_);
                cover = coverShowing_;
            }
            // The notice arrives with the answer already known, so one notice makes two records.
            // "requested" goes first, so that the request is counted before its answer; the same
            // fields are then reused with the event replaced.
            nlohmann::ordered_json fields = {{"format", "app_open"}, {"placement", p}, {"event", "requested"}, {"cover", cover}};
            trace_.Add("request", fields);
            fields["event"] = answer == AppOpenAnswer::Shown ? "shown" : "refused";
            if (answer != AppOpenAnswer::Shown) fields["reason"] = std::string(AppOpenAnswerName(answer));
            trace_.Add("request", std::move(fields));
        }));
    // The not-ready events carry no placement, so the last rewarded request supplies it. As above,
    // the lock is released before the record is written.
    auto notReady = [this](const char* cause) {
        std::string placement;
        {
            std::lock_guard lock(mutex_);
            placement = lastRequested_["rewarded"];
        }
        Request("rewarded", placement, "refused", cause);
    };
    AdsEventManager::OnRewardedAdsNotReadyCauseNoInternet().Subscribe(
        engine::Delegate<void()>::FromCallable(this, [notReady] { notReady("no internet"); }));
    AdsEventManager::OnRewardedAdsNotReadyCauseLoading().Subscribe(
        engine::Delegate<void()>::FromCallable(this, [notReady] { notReady("loading"); }));
}

void SessionReport::AfterFrame(const LoadingView* cover) {
    bool gateOpen = false;
    if (MAXAdsManager::IsInstanceExisting()) {
        // While the one it found lives, the manager's query would find it again.
        if (!adsManager_) adsManager_ = engine::Ref<MAXAdsManager>(MAXAdsManager::Instance());
        // With no manager the gate counts as closed, so the first frame in which a manager reports
        // it open is seen as an opening.
        gateOpen = adsManager_->InterstitialGateOpen();
    }
    const bool anyCover = cover && cover->IsShowing();
    const bool startLoading = anyCover && cover->startLoading;
    // Most frames change neither the gate nor the cover, and then the frame's state changes
    // nothing either: only the main thread looks at this copy, so it needs no lock.
    const int seen = (gateOpen ? 1 : 0) | (anyCover ? 2 : 0) | (startLoading ? 4 : 0);
    if (seen == lastFrameSeen_) return;
    lastFrameSeen_ = seen;
    const auto& clock = engine::Engine::Current().GetClock();
    std::lock_guard lock(mutex_);
    FrameState(clock.GameTime(), clock.RealTime(), gateOpen, anyCover, startLoading);
}

// Works on changes from the stored state, so a call that repeats the same values adds no timeline
// line. The caller holds mutex_, and the times passed in are the frame's when live and the
// record's when replayed.
void SessionReport::FrameState(double t, double rt, bool gateOpen, bool anyCover, bool startLoading) {
    // Only the step from closed to open counts. Refusals at 10 s and 20 s with the gate opening at
    // 35 s both get 35 s as their reopening time, and the list starts empty for the next closed
    // spell.
    if (gateOpen && !gateOpen_) {
        for (size_t i : waitingForGate_) {
            summary_.gateRefusals[i].reopenedAtT = t;
            summary_.gateRefusals[i].reopenedAtRt = rt;
        }
        waitingForGate_.clear();
    }
    gateOpen_ = gateOpen;

    // Only the start-up cover counts as "behind the loading cover"; the app-open one is the ad's.
    coverShowing_ = anyCover && startLoading;
    if (anyCover != coverUp_) {
        coverUp_ = anyCover;
        if (anyCover) {
            // The summary keeps the first opening and, below, the first closing. Covers that
            // follow get their timeline lines but leave these times alone.
            if (!summary_.coverOpenedT) {
                summary_.coverOpenedT = t;
                summary_.coverOpenedRt = rt;
            }
            Add(t, rt, "cover", startLoading ? "loading cover opened (start-up)" : "loading cover opened (app-open ad)");
        } else {
            if (!summary_.coverClosedT) {
                summary_.coverClosedT = t;
                summary_.coverClosedRt = rt;
            }
            Add(t, rt, "cover", "loading cover closed");
        }
    }
}

// Judges the scenario's actions at the end of a live session. `actionsRun` goes by the index in
// scenario_.actions, and an action beyond its end counts as not run.
void SessionReport::Finish(bool quitted, const std::vector<bool>& actionsRun, const std::vector<std::string>& tapTargets,
                           std::optional<EndReason> agentEnd) {
    const auto& clock = engine::Engine::Current().GetClock();
    const double endT = clock.GameTime(), endRt = clock.RealTime();
    constexpr double kEpsilon = 1e-6;
    const std::set<std::string> taps(tapTargets.begin(), tapTargets.end());
    std::vector<std::string> unknownTaps;
    std::vector<ActionNotRun> notRunList;
    for (size_t i = 0; i < scenario_.actions.size(); ++i) {
        const sim::ScenarioAction& a = scenario_.actions[i];
        // Checked before the skip below, so a tap on an unknown button is reported whether or not
        // the action is marked as run.
        if (a.kind == sim::ScenarioAction::Kind::Tap && !taps.count(a.target)) {
            unknownTaps.push_back(fmt::format("actions[{}] taps \"{}\", a button the game does not have", i, a.target));
        }
        if (i < actionsRun.size() && actionsRun[i]) continue;
        ActionNotRun notRun;
        notRun.index = i;
        notRun.action = a.KindName();
        notRun.target = a.TargetText();
        // An action without a game time must have a real time, since that is read here unchecked.
        notRun.when = a.atGame ? "at " + engine::TextForm::Number(*a.atGame) : "at_real " + engine::TextForm::Number(*a.atReal);
        // The reasons are tried in order, and a time not reached comes before the app having quit.
        // An action due at 30 s in a session that ended at 25 s blames the clock; one due at 20 s
        // blames the quit, if there was one. The small margin keeps a rounding difference from
        // making an action due right at the end look late.
        if (a.atGame && *a.atGame > endT + kEpsilon) {
            notRun.why = fmt::format("game time reached only {:.3f} s by the end ({:.3f} real s)", endT, endRt);
        } else if (a.atReal && *a.atReal > endRt + kEpsilon) {
            notRun.why = fmt::format("the session ended at {:.3f} real s", endRt);
        } else if (quitted) {
            notRun.why = "the app quit first";
        } else {
            notRun.why = "it was due, but the screen stayed covered until the end";
        }
        notRunList.push_back(std::move(notRun));
    }
    End(endT, endRt, quitted, agentEnd ? EndReasonName(*agentEnd) : "", unknownTaps, notRunList);
}

// Finish calls it live and Replay calls it for the "session" record, so whatever it needs from
// outside comes in as arguments. It locks mutex_ itself and must be called without it.
void SessionReport::End(double t, double rt, bool quitted, const std::string& endReason,
                        const std::vector<std::string>& unknownTaps, const std::vector<ActionNotRun>& actionsNotRun) {
    std::lock_guard lock(mutex_);
    summary_.endT = t;
    summary_.endRt = rt;
    summary_.quitted = quitted;
    summary_.endReason = endReason;

    const int open = interstitialRequests_ - interstitialAnswers_;
    // A missing hidden notice has already cleared onScreen_, although the game may still be
    // waiting for it. InterstitialStillClosing covers that wait, so the open request is not blamed
    // on the game.
    const bool interstitialOnScreen = onScreen_["interstitial"] || checks_.InterstitialStillClosing(rt);
    // One ad on screen can account for only one open request. Five requests and four answers pass
    // if an interstitial is still up; five and three fail either way.
    if (open > 1 || (open == 1 && !interstitialOnScreen)) {
        Breach(kClosedOnce, std::to_string(open) + " interstitial request(s) never ran their closed action");
    }
    for (const auto& [format, shown] : onScreen_) {
        // Goes to the placement last requested for the format, the same one its show was credited
        // to unless another request came in between.
        if (shown) Stats(format, lastRequested_[format]).onScreenAtEnd = true;
    }
    for (const auto& tap : unknownTaps) Breach(kKnownTaps, tap);
    for (const ActionNotRun& a : actionsNotRun) {
        const std::string name = a.action + (a.target.empty() ? "" : " " + a.target);
        Breach(kActionsRan, fmt::format("actions[{}] {} {} never ran: {}", a.index, name, a.when, a.why));
        summary_.actionsNotRun.push_back(a);
    }

    // What the game decided, against what the SDKs really did (SessionChecks, finished first).
    for (auto& breach : checks_.Breaches()) Breach(kAdDecisions, std::move(breach));
    summary_.faultsInjected = checks_.FaultsInjected();

    // The list is built afresh from copies, so a second End does not double it, and counts that
    // change afterwards do not reach it.
    summary_.placements.clear();
    for (const auto& [format, placements] : ads_) {
        for (const auto& [placement, stats] : placements) summary_.placements.push_back(stats);
    }
}

// Takes back the verdict on five checks and returns their names; the reward, full-screen and
// "ad_paid" checks keep theirs. It belongs after End, which would otherwise add failures to checks
// already marked as unjudged.
std::vector<std::string> SessionReport::LeaveEndChecksUnjudged() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const Check check : {kClosedOnce, kNoErrors, kActionsRan, kKnownTaps, kAdDecisions}) {
        CheckResult& result = summary_.checks[check];
        result.judged = false;
        result.failures.clear();
        names.push_back(result.name);
    }
    return names;
}

// Gives the fields of the "session" record that Replay hands back to End, so the keys must match
// the ones read there. End has to run first, as it fills both lists. The unknown taps are read
// from their check's failures, so they are gone once LeaveEndChecksUnjudged has cleared it.
nlohmann::ordered_json SessionReport::EndRecordFields() const {
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json unknownTaps = nlohmann::ordered_json::array();
    for (const auto& tap : summary_.checks[kKnownTaps].failures) unknownTaps.push_back(tap);
    nlohmann::ordered_json notRun = nlohmann::ordered_json::array();
    for (const auto& a : summary_.actionsNotRun) {
        notRun.push_back({{"index", a.index}, {"action", a.action}, {"target", a.target}, {"when", a.when}, {"why", a.why}});
    }
    nlohmann::ordered_json fields = {{"unknown_taps", unknownTaps}, {"actions_not_run", notRun}};
    if (!summary_.endReason.empty()) fields["end_reason"] = summary_.endReason;
    return fields;
}

void SessionReport::Replay(const sim::TraceRecord& record) {
    // The "request" records the live report wrote are in the trace: read like the rest.
    OnTraceRecord(record);
    const auto& f = record.fields;
    const std::string event = FieldOr(f, "event", "");
    if (record.kind == "cover") {
        std::lock_guard lock(mutex_);
        replayCoverStartUp_ = FieldOr(f, "by", "") == "start-up";
        // A "cover" record says nothing about the gate, so the stored gate state is passed along
        // unchanged. A gate record below does the same with the cover, and so neither looks like a
        // change of the other.
        FrameState(record.t, record.rt, gateOpen_, event == "opened", replayCoverStartUp_);
    } else if (record.kind == "ad" && FieldOr(f, "format", "") == "interstitial" && event == "gate") {
        std::lock_guard lock(mutex_);
        FrameState(record.t, record.rt, FieldOr(f, "open", false), coverUp_, replayCoverStartUp_);
    } else if (record.kind == "session") {
        // Breaches found here have to be in place when End collects them. No lock is held in this
        // branch, because End takes mutex_ itself.
        checks_.Finish(FieldOr(f, "interstitial_on_screen", false), record.rt);
        std::vector<std::string> unknownTaps;
        // A missing field reads as null, and looping over null does nothing, so a trace without
        // these lists simply reports no unknown taps and no actions left out.
        for (const auto& tap : FieldOf(f, "unknown_taps")) unknownTaps.push_back(ValueOr<std::string>(tap, ""));
        std::vector<ActionNotRun> notRun;
        for (const auto& a : FieldOf(f, "actions_not_run")) {
            notRun.push_back({FieldOr(a, "index", size_t{0}), FieldOr(a, "action", ""), FieldOr(a, "target", ""), FieldOr(a, "when", ""),
                              FieldOr(a, "why", "")});
        }
        End(record.t, record.rt, FieldOr(f, "quitted", false), FieldOr(f, "end_reason", ""), unknownTaps, notRun);
    }
}

// --- printing -----------------------------------------------------------------------------------

void SessionReport::PrintTimeline(std::FILE* out, bool colour) const {
    std::lock_guard lock(mutex_);
    std::fprintf(out, "%9s   %9s    %-9s %s\n", "game s", "real s", "what", "(g: game seconds, r: real seconds)");
    // Lines come out in the order their records were read and are not sorted by time.
    for (const auto& e : timeline_) {
        const char* on = colour ? Colour(e.category, e.notable) : "";
        const char* off = colour && *on ? "\x1b[0m" : "";
        // The text can hold bytes from a record that are not valid UTF-8. They are made valid only
        // on the way out; the stored timeline keeps them as they came.
        std::fprintf(out, "%9.3f g %9.3f r  %s%-9s %s%s\n", e.t, e.rt, on, e.category.c_str(),
                     sim::ValidUtf8(e.text).c_str(), off);
    }
}

}  // namespace gamesim
