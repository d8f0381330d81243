#pragma once
// The session checks that read the trace for what the game decided (its "ad" records) and
// for what the SDKs really did, so that a misbehaving SDK's notices cannot fool them: the
// app-open lock never below zero; never a full-screen ad asked to show over another; no
// interstitial closed action still pending at the end (the player would be stuck); no reward
// without a shown rewarded ad; the mediation SDK given a key before it starts. It also counts
// the faults the simulated SDKs injected, by kind.
//
// Fed every trace record, from whichever thread added it.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/trace/trace.h"

namespace gamesim {

class SessionChecks {
public:
    void OnTraceRecord(const sim::TraceRecord& record);
    // The session is over at `endRt` real seconds; `interstitialOnScreen`: whether the SDK
    // still shows an interstitial (its closed action is then rightly pending).
    void Finish(bool interstitialOnScreen, double endRt);
    // Whether, at `rt`, an interstitial that went without its hidden notice is still within the
    // moment the game waits for that notice before it takes the ad as closed.
    bool InterstitialStillClosing(double rt) const;
    std::vector<std::string> Breaches() const;

    // "mediation duplicate_notice" -> how many times it was injected.
    std::map<std::string, int> FaultsInjected() const;

private:
    void OnAd(const nlohmann::ordered_json& fields);
    void OnSdk(const nlohmann::ordered_json& fields);
    void Breach(std::string text);

    mutable std::mutex mutex_;
    std::vector<std::string> breaches_;
    std::map<std::string, int> faults_;
    int interstitialRequests_ = 0;
    int interstitialClosures_ = 0;
    bool rewardDue_ = false;  // the SDK displayed a rewarded ad that has not granted its reward
    bool lockWentNegative_ = false;
    bool keySet_ = false;
    std::optional<double> interstitialUnnoticedAt_;  // when it went without its hidden notice
};

}  // namespace gamesim
