#pragma once
// What an interstitial request came to: the mediation manager gives exactly one reason per
// request, at once or when the ad has closed.

#include <cstdint>
#include <string_view>

enum class InterAdCloseReason : int32_t {
    None = 0,           // ads are removed; nothing was shown
    ShowSucceeded = 1,  // shown and closed
    ShowFailed = 2,     // the SDK could not display it
    Interval = 3,       // the interstitial gate is closed (start delay or minimum interval)
    Unloaded = 4,       // nothing was loaded
};

// The member's name ("ShowSucceeded", ...), for timelines and traces.
constexpr std::string_view InterAdCloseReasonName(InterAdCloseReason reason) {
    switch (reason) {
        case InterAdCloseReason::None: return "None";
        case InterAdCloseReason::ShowSucceeded: return "ShowSucceeded";
        case InterAdCloseReason::ShowFailed: return "ShowFailed";
        case InterAdCloseReason::Interval: return "Interval";
        case InterAdCloseReason::Unloaded: return "Unloaded";
    }
    return "None";
}
