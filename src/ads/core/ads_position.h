#pragma once
// The placement name each ad format currently carries. Revenue reports and impression
// events read it when they report, so a report carries the placement of the latest request
// of its format. Class-level: one set per run of the app.

#include <optional>
#include <string>
#include <string_view>

class AdsPosition {
public:
    AdsPosition() = delete;

    static constexpr std::string_view none = "none";

    // Written by the game flow at start-up.
    static std::string& positionBanner();
    // Written by the game flow at start-up; the mediation manager writes "app_paused" when
    // the app goes to the background.
    static std::string& positionAppOpen();
    // Written by the ads facade before it forwards a request; absent before the first one.
    static std::optional<std::string>& positionInterstitial();
    static std::optional<std::string>& positionRewarded();
};
