#include "ads/core/ads_position.h"

#include "platform/engine/class_state.h"

namespace {
struct Positions {
    // The game flow writes the same two names at start-up; holding them from the start
    // means a report that comes earlier still names its placement.
    std::string banner = "banner_gameplay";
    std::string appOpen = "app_open";
    std::optional<std::string> interstitial;
    std::optional<std::string> rewarded;
};
Positions& Current() { return engine::ClassState<Positions>::Get(); }
}  // namespace

std::string& AdsPosition::positionBanner() { return Current().banner; }
std::string& AdsPosition::positionAppOpen() { return Current().appOpen; }
std::optional<std::string>& AdsPosition::positionInterstitial() { return Current().interstitial; }
std::optional<std::string>& AdsPosition::positionRewarded() { return Current().rewarded; }
