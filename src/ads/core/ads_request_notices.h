#pragma once
// What became of each request the ads facade forwarded, and the mediation manager's gate and
// lock: raised by the facade and the manager for tools that watch a session (the simulator's
// timeline, trace and checks). The game does not listen, and raising them changes nothing
// for it. Class-level, one set per run; main thread only.

#include <cstdint>
#include <string>

#include "ads/core/inter_ad_close_reason.h"
#include "platform/engine/event.h"

struct AdsRequestNotices {
    // An interstitial was asked for at this placement.
    engine::Event<const std::string&> interstitialRequested;
    // Its answer, right before the placement's closed action runs.
    engine::Event<const std::string&, InterAdCloseReason> interstitialClosed;
    // A rewarded ad was asked for at this placement.
    engine::Event<const std::string&> rewardedRequested;
    // The reward of that placement, right before the placement's action runs.
    engine::Event<const std::string&> rewardEarned;
    // An app-open show was tried; true when it started.
    engine::Event<bool> appOpenAttempted;
    // The mediation manager tried an app-open show as the app came back; true when it started.
    engine::Event<bool> appOpenAttemptedOnResume;
    // The interstitial gate opened (true) or closed.
    engine::Event<bool> interstitialGateChanged;
    // The app-open lock count changed; its new value.
    engine::Event<int32_t> appOpenLockChanged;

    static AdsRequestNotices& Current();
    // For ReportedValue fields.
    static void ReportInterstitialGate(bool open) { Current().interstitialGateChanged.Raise(open); }
    static void ReportAppOpenLock(int32_t count) { Current().appOpenLockChanged.Raise(count); }
};
