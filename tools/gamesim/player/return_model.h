#pragma once
// Whether a player comes back for another app start: a chance that falls with the forced ad
// load they have met, recent app starts weighing more, drawn on the app start's own stream.

#include <cstdint>

#include "sim/scenario/player_settings.h"

namespace gamesim {

// min(1, base * exp(-ad_load_elasticity * (A - reference_ads_per_hour))), A in forced
// full-screen ads per hour of play.
double ReturnProbability(const sim::PlayerSettings& player, double weightedForcedAdsPerHour);

// True when the player comes back after the app start whose seed is `appStartSeed` (the
// scenario seed that app start played with): a uniform draw on its "return" stream below the
// chance above.
bool DrawReturn(const sim::PlayerSettings& player, uint64_t appStartSeed, double weightedForcedAdsPerHour);

// The forced ad load a player has met so far, by app start: the forced ads of all app starts
// over their play time, each app start weighted 0.5^(k / half_life_sessions), k being the
// number of app starts played after it (the latest weighs 1). A ratio of weighted sums, so a
// short app start with one ad does not count as a long one with one ad per minute.
class AdLoadHistory {
public:
    explicit AdLoadHistory(double halfLifeSessions = sim::PlayerSettings::Return{}.halfLifeSessions);
    explicit AdLoadHistory(const sim::PlayerSettings& player) : AdLoadHistory(player.returning.halfLifeSessions) {}

    // One app start more: its forced full-screen ads and its real seconds of play.
    void Add(int forcedAds, double playSeconds);
    // 0 before any play.
    double WeightedForcedAdsPerHour() const;

private:
    double decay_;  // the weight an app start keeps per app start after it
    double ads_ = 0.0;
    double hours_ = 0.0;
};

}  // namespace gamesim
