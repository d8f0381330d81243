#pragma once
// The mediation manager's record of the full-screen ads it has shown: which one is on screen
// (at most one, of any format), and what each has already been told, so that a notice that
// repeats, comes for an ad no longer on screen or for another ad unit changes nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/mediation_sdk.h"

class FullScreenShows {
public:
    // The app-open lock one shown ad holds: taken by its revenue notice, whenever that comes,
    // and given back 5 game seconds after the ad goes. A revenue notice that comes after that
    // takes none. Shared with the routine that gives it back, which may outlive the record.
    struct AppOpenHold {
        bool taken = false;
        bool released = false;
    };

    // One show, from the show request until its hidden or display-failed notice, or until it
    // is taken as closed without them.
    struct Show {
        std::string adUnitId;
        uint64_t serial = 0;     // tells this show from the format's later ones
        bool onScreen = true;
        bool displayed = false;  // its displayed notice came
        bool paid = false;       // its revenue notice came
        bool rewarded = false;   // its reward notice came
        std::shared_ptr<AppOpenHold> hold = std::make_shared<AppOpenHold>();
    };
    // Which show is on screen, to find it again later.
    struct Which {
        sdk::FullScreenFormat format;
        uint64_t serial;
    };

    void Begin(sdk::FullScreenFormat format, std::string adUnitId);
    bool AnyOnScreen() const;
    // The show on screen now, if any.
    std::optional<Which> OnScreenNow() const;
    // Ends that show if it is still on screen, without a notice; returns what it was.
    std::optional<Show> EndWithoutNotice(const Which& which);

    // The show a closing notice is about: the format's show on screen for this unit. Ends it
    // and returns what it was; otherwise logs the notice as ignored and returns nothing.
    std::optional<Show> End(sdk::FullScreenFormat format, const std::string& adUnitId, std::string_view notice);
    // The show a once-only notice is about (the format's last show for this unit, on screen or
    // just closed) when `flag` is not yet set; sets it. Otherwise logs and returns null.
    Show* Once(sdk::FullScreenFormat format, const std::string& adUnitId, bool Show::*flag, std::string_view notice);
    // The format's show on screen for this unit, or null (no log).
    Show* OnScreen(sdk::FullScreenFormat format, const std::string& adUnitId);

    // The one log line of a notice that changes nothing.
    static void Ignored(sdk::FullScreenFormat format, std::string_view notice, std::string_view why);
    // "Interstitial Ads", "Rewarded Ads", "App Open Ads": how log lines name the format, after "Max ".
    static std::string_view LogName(sdk::FullScreenFormat format);

private:
    std::optional<Show>& Last(sdk::FullScreenFormat format) { return last_[static_cast<int>(format)]; }

    std::optional<Show> last_[3];
    uint64_t serials_ = 0;
};
