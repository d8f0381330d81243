/*
 * Turns the forced ads a player met into a chance of return: AdLoadHistory folds app starts into
 * two decayed sums, whose ratio is the load ReturnProbability takes.
 */
#include "gamesim/player/return_model.h"

#include <algorithm>
#include <cmath>

#include "gamesim/player/player_streams.h"

namespace gamesim {

double ReturnProbability(const sim::PlayerSettings& player, double weightedForcedAdsPerHour) {
    const auto& r = player.returning;
    const double p = r.base * std::exp(-r.adLoadElasticity * (weightedForcedAdsPerHour - r.referenceAdsPerHour));
    return std::clamp(p, 0.0, 1.0);
}

bool DrawReturn(const sim::PlayerSettings& player, uint64_t appStartSeed, double weightedForcedAdsPerHour) {
    return PlayerStream(appStartSeed, "return").Uniform() < ReturnProbability(player, weightedForcedAdsPerHour);
}

// With a half-life of 2, each later start multiplies both sums by 2^-0.5, about 0.71; at zero or
// below the factor is 0 and only the latest start counts.
AdLoadHistory::AdLoadHistory(double halfLifeSessions)
    : decay_(halfLifeSessions > 0.0 ? std::exp2(-1.0 / halfLifeSessions) : 0.0) {}

void AdLoadHistory::Add(int forcedAds, double playSeconds) {
    ads_ = ads_ * decay_ + forcedAds;
    hours_ = hours_ * decay_ + std::max(0.0, playSeconds) / 3600.0;
}

double AdLoadHistory::WeightedForcedAdsPerHour() const { return hours_ > 0.0 ? ads_ / hours_ : 0.0; }

}  // namespace gamesim
