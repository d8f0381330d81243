#pragma once
// What became of each request the ads facade forwarded: raised by the facade for tools that
// watch a session (the simulator's timeline and its checks). The game does not listen, and
// raising them changes nothing for it. Class-level, one set per run; main thread only.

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

    static AdsRequestNotices& Current();
};
