#pragma once
// The rows a study writes: one per app start played (per variant, device and session number),
// one per format and placement of it, and one per variant of what became of the device (its
// draws, its app starts, whether it churned). A device's rows travel from the worker that
// played them to the parent as one message, in a form that keeps every number exact.

#include <cstdint>
#include <string>
#include <vector>

#include "gamesim/session/session_runner.h"

namespace gamesim::results {

struct SessionRow {
    std::string variant;
    int device = 0;
    int session = 0;  // 1 for the device's first app start
    int64_t seed = 0;
    double duration = 0.0;  // real seconds
    double revenueInterstitial = 0.0, revenueRewarded = 0.0, revenueAppOpen = 0.0, revenueBanner = 0.0;
    int interstitialRequested = 0, interstitialShown = 0;
    // Refused by reason: the gate (start delay or interval), nothing loaded, display failed,
    // ads removed.
    int interstitialRefusedInterval = 0, interstitialRefusedUnloaded = 0, interstitialRefusedShowFailed = 0,
        interstitialRefusedNone = 0;
    int rewardedRequested = 0, rewardedShown = 0, rewardedRewarded = 0;
    int appOpenAttempts = 0, appOpenShown = 0;
    int bannerImpressions = 0;
    double coverSeconds = 0.0;  // real seconds from the app start until the loading cover closed
    int checkBreaches = 0;
    // The remote configuration service throttled this app start's fetch, because the device
    // had fetched less than the throttle time before; the game kept its cached values.
    int remoteConfigThrottled = 0;
    double adSeconds = 0.0;  // real seconds behind full-screen ads
    int forcedAds = 0;       // interstitials and app-open ads shown
    std::string endReason;   // "quit", "horizon", "cap" or "script"
    int startDay = 0;        // whole days since the device's first app start, rounded down
    int collapsibleShows = 0;

    double Revenue() const { return revenueInterstitial + revenueRewarded + revenueAppOpen + revenueBanner; }
    bool operator==(const SessionRow&) const = default;
};

struct PlacementRow {
    std::string variant;
    int device = 0;
    int session = 0;
    std::string format;
    std::string placement;
    int requests = 0;
    int shows = 0;
    double revenue = 0.0;
    bool operator==(const PlacementRow&) const = default;
};

// What became of one device under one variant.
struct DeviceOutcomeRow {
    std::string variant;
    int device = 0;
    std::string draws;  // every drawn population field: a JSON object keyed by its dotted path
    int appStarts = 0;
    int daysActive = 0;    // days with an app start
    int lastStartDay = 0;  // the start day of its last app start
    int churned = 0;       // 1: it did not come back after its last app start
    bool operator==(const DeviceOutcomeRow&) const = default;
};

// The rows of the analytics export one device made under one variant, one JSON object a line,
// in time order (only when the batch exports).
struct ExportedEvents {
    std::string variant;
    std::string lines;
    bool operator==(const ExportedEvents&) const = default;
};

// Everything one device played, in the order it is written: variant by variant in the
// study's order, app start by app start.
struct DeviceRows {
    int device = 0;
    std::vector<SessionRow> sessions;
    std::vector<PlacementRow> placements;
    std::vector<DeviceOutcomeRow> outcomes;  // one per variant, in the study's order
    std::vector<ExportedEvents> exported;    // one per variant when exporting, else none

    bool operator==(const DeviceRows&) const = default;
    std::vector<uint8_t> Encode() const;
    static bool Decode(const std::vector<uint8_t>& bytes, DeviceRows& out);
};

// How a study ended one app start, beyond what the session itself says: the day it started
// on, and whether the study's horizon ran out during it.
struct AppStartPlace {
    int startDay = 0;
    bool cutByHorizon = false;
};

// The rows of one played session.
void AddSessionRows(const SessionResult& result, const std::string& variant, int device, int session, int64_t seed,
                    const AppStartPlace& place, DeviceRows& rows);

}  // namespace gamesim::results
