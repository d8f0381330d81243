#include "gamesim/player/quit_hazard.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace gamesim {

QuitHazard::QuitHazard(const sim::PlayerSettings& settings, sim::DrawRandom random)
    : fatigue_(settings.fatigue),
      median_(settings.session.median),
      sigma_(settings.session.sigma),
      threshold_(random.Exponential(1.0)) {}

double QuitHazard::BaselineCumulative(double t, double median, double sigma) {
    if (t <= 0.0) return 0.0;
    const double z = (std::log(t) - std::log(median)) / (sigma * std::numbers::sqrt2);
    // -ln(1 - F) with F = erfc(-z) / 2: through log1p while F is small, through the survival
    // erfc(z) / 2 itself in the tail, so neither end loses its digits.
    const double f = 0.5 * std::erfc(-z);
    if (f < 0.5) return -std::log1p(-f);
    const double survival = 0.5 * std::erfc(z);
    return survival > 0.0 ? -std::log(survival) : std::numeric_limits<double>::infinity();
}

double QuitHazard::Annoyance(double at) const {
    if (annoyance_ == 0.0) return 0.0;
    return annoyance_ * std::exp2(-(at - annoyedAt_) / fatigue_.halfLife);
}

void QuitHazard::AdShown(sdk::FullScreenFormat format, double at) {
    double weight = 0.0;
    switch (format) {
        case sdk::FullScreenFormat::Interstitial: weight = fatigue_.interstitial; break;
        case sdk::FullScreenFormat::AppOpen: weight = fatigue_.appOpen; break;
        case sdk::FullScreenFormat::Rewarded: weight = fatigue_.rewarded; break;
    }
    if (weight == 0.0) return;
    annoyance_ = Annoyance(at) + weight;
    annoyedAt_ = at;
}

bool QuitHazard::Advance(double now) {
    if (now > last_) {
        const double baseline = BaselineCumulative(now, median_, sigma_);
        // The baseline's share of this step, raised by the annoyance at its middle. Without
        // annoyance nothing is added, so the total is the baseline's own, to the last digit.
        const double s = Annoyance(0.5 * (last_ + now));
        if (s > 0.0 && std::isfinite(baseline) && fatigue_.hazard > 0.0) excess_ += (baseline - baseline_) * std::expm1(fatigue_.hazard * s);
        baseline_ = baseline;
        last_ = now;
    }
    return baseline_ + excess_ >= threshold_;
}

}  // namespace gamesim
