#pragma once
// What became of each request the ads facade forwarded, and the mediation manager's gate and
// lock: raised by the facade and the manager for tools that watch a session (the simulator's
// timeline, trace and checks). The game does not listen, and raising them changes nothing
// for it. Class-level, one set per run; main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "ads/core/inter_ad_close_reason.h"
#include "platform/engine/event.h"

// What became of one app-open show request, in the order the manager tests them.
enum class AppOpenAnswer { Shown, AdsRemoved, Locked, OnScreen, NotLoaded, Expired };

// "shown", "ads removed", "locked", "on screen", "not loaded", "expired".
constexpr std::string_view AppOpenAnswerName(AppOpenAnswer answer) {
    switch (answer) {
        case AppOpenAnswer::Shown: return "shown";
        case AppOpenAnswer::AdsRemoved: return "ads removed";
        case AppOpenAnswer::Locked: return "locked";
        case AppOpenAnswer::OnScreen: return "on screen";
        case AppOpenAnswer::NotLoaded: return "not loaded";
        case AppOpenAnswer::Expired: return "expired";
    }
    return "shown";
}

struct AdsRequestNotices {
    // An interstitial was asked for at this placement.
    engine::Event<const std::string&> interstitialRequested;
    // Its answer, right before the placement's closed action runs.
    engine::Event<const std::string&, InterAdCloseReason> interstitialClosed;
    // A rewarded ad was asked for at this placement.
    engine::Event<const std::string&> rewardedRequested;
    // The reward of that placement, right before the placement's action runs.
    engine::Event<const std::string&> rewardEarned;
    // An app-open show was asked of the mediation manager (through the facade, or by its own
    // resume hook: `onResume`), with the placement its revenue will carry and the answer.
    engine::Event<const std::string&, AppOpenAnswer, bool> appOpenAnswered;
    // The interstitial gate opened (true) or closed.
    engine::Event<bool> interstitialGateChanged;
    // The app-open lock count changed; its new value.
    engine::Event<int32_t> appOpenLockChanged;

    static AdsRequestNotices& Current();
    // For ReportedValue fields.
    static void ReportInterstitialGate(bool open) { Current().interstitialGateChanged.Raise(open); }
    static void ReportAppOpenLock(int32_t count) { Current().appOpenLockChanged.Raise(count); }
};
