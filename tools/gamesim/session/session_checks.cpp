/*
 * Judges a session from its trace records: OnTraceRecord takes the lock and sends each record by
 * kind to OnAd, to OnSdk or to the fault count, which keep a few flags and counters and note
 * breaches as they happen. Finish belongs after the last record, since it weighs interstitial
 * requests against closures. One mutex guards all the state, and OnAd, OnSdk and Breach expect
 * their caller to hold it.
 */
#include "gamesim/session/session_checks.h"

#include "ads/mediation/max_ads_manager.h"
#include "gamesim/session/record_fields.h"

namespace gamesim {

namespace {

// The view points into `fields` and lasts no longer than the record. An argument that is not a
// text reads as empty, just like a missing one.
std::string_view Arg(const nlohmann::ordered_json& fields, size_t i) {
    const auto& args = FieldOf(fields, "args");
    return args.is_array() && i < args.size() ? TextOf(args[i]) : std::string_view();
}

}  // namespace

void SessionChecks::OnTraceRecord(const sim::TraceRecord& record) {
    std::lock_guard lock(mutex_);
    const std::string_view kind = record.kind;
    if (kind == "ad") {
        OnAd(record.fields);
    } else if (kind == "sdk") {
        OnSdk(record.fields);
    } else if (kind == "fault") {
        const std::string sdk = FieldOr(record.fields, "sdk", ""), fault = FieldOr(record.fields, "fault", "");
        ++faults_[sdk + " " + fault];
        if (sdk == "mediation" && fault == "missing_hidden" && Arg(record.fields, 0) == "interstitial") {
            interstitialUnnoticedAt_ = record.rt;
        }
    }
}

void SessionChecks::OnAd(const nlohmann::ordered_json& fields) {
    const std::string_view format = FieldText(fields, "format");
    const std::string_view event = FieldText(fields, "event");
    if (format == "interstitial" && event == "requested") ++interstitialRequests_;
    if (format == "interstitial" && event == "closed") {
        ++interstitialClosures_;
        const std::string_view reason = FieldText(fields, "reason");
        // Only a close that follows a show settles the unnoticed ad. A close with another reason
        // answers a different request and leaves the wait running.
        if (reason == "ShowSucceeded" || reason == "ShowFailed") interstitialUnnoticedAt_.reset();
    }
    // The flag keeps this to one breach per session, however many records show a count below zero.
    if (format == "app_open" && event == "lock" && FieldOr(fields, "count", 0) < 0 && !lockWentNegative_) {
        lockWentNegative_ = true;
        Breach("the app-open lock went below zero (" + std::to_string(FieldOr(fields, "count", 0)) + ")");
    }
    if (format == "rewarded" && event == "reward") {
        if (!rewardDue_) Breach("a reward was granted with no shown rewarded ad (" + FieldOr(fields, "placement", "") + ")");
        // A display makes one reward due and the first reward uses it up, so a second one before
        // the next display is a breach.
        rewardDue_ = false;
    }
}

void SessionChecks::OnSdk(const nlohmann::ordered_json& fields) {
    if (FieldText(fields, "sdk") != "mediation") return;
    const std::string_view call = FieldText(fields, "call");
    const bool genuine = !fields.contains("fault");
    if (call == "SetSdkKey") keySet_ = true;
    if (call == "InitializeSdk" && !keySet_) Breach("the mediation SDK was started before it was given a key");
    // The simulated SDK never puts two full-screen ads up: it refuses the second show.
    if (call == "OnAdDisplayFailed" && Arg(fields, 3) == "Another ad is on screen") {
        Breach("a " + std::string(Arg(fields, 0)) + " ad was asked to show over another full-screen ad");
    }
    // Each show grants at most one reward: a show that granted none leaves nothing for later.
    if (call == "OnAdDisplayed" && genuine && Arg(fields, 0) == "rewarded") rewardDue_ = true;
}

void SessionChecks::Breach(std::string text) { breaches_.push_back(std::move(text)); }

bool SessionChecks::InterstitialStillClosing(double rt) const {
    std::lock_guard lock(mutex_);
    // A frame's leeway: the game's wait ends at the first frame past it.
    return interstitialUnnoticedAt_ && rt - *interstitialUnnoticedAt_ <= MAXAdsManager::kHiddenNoticeWait + 0.05;
}

void SessionChecks::Finish(bool interstitialOnScreen, double endRt) {
    // InterstitialStillClosing locks the mutex itself, and std::mutex cannot be locked twice by
    // one thread, so it is asked before the lock below.
    const bool inPlay = interstitialOnScreen || InterstitialStillClosing(endRt);
    std::lock_guard lock(mutex_);
    // Three requests, two closures and one ad still on screen give 3 - 2 - 1 = 0, nothing pending;
    // without the ad on screen the 1 left over is a breach.
    const int pending = interstitialRequests_ - interstitialClosures_ - (inPlay ? 1 : 0);
    if (pending > 0) {
        Breach(std::to_string(pending) +
               " interstitial closed action(s) still pending at the end of the session: the player would be stuck");
    }
}

std::vector<std::string> SessionChecks::Breaches() const {
    std::lock_guard lock(mutex_);
    return breaches_;
}

std::map<std::string, int> SessionChecks::FaultsInjected() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

}  // namespace gamesim
