#include "gamesim/player/quit_hazard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace gamesim {

namespace {

// -ln(1 - F) from the lognormal's standard score.
double CumulativeAt(double z) {
    // -ln(1 - F) with F = erfc(-z) / 2: through log1p while F is small, through the survival
    // erfc(z) / 2 itself in the tail, so neither end loses its digits. From the median on
    // (z not below 0) F is never below a half: the tail's way, without working F out.
    if (z < 0.0) {
        const double f = 0.5 * std::erfc(-z);
        if (f < 0.5) return -std::log1p(-f);
    }
    const double survival = 0.5 * std::erfc(z);
    return survival > 0.0 ? -std::log(survival) : std::numeric_limits<double>::infinity();
}

// A real second before which the baseline stays below `threshold`, found by halving on the
// baseline itself (so no inverse of it is trusted): the largest second seen below a millionth
// under the threshold. 0 when there is none to find.
template <class Baseline>
double CalmUntil(double threshold, double median, const Baseline& baseline) {
    const double target = threshold * (1.0 - 1e-6);
    if (!(target > 0.0) || !std::isfinite(target) || !(median > 0.0) || !std::isfinite(median)) return 0.0;
    double below = 0.0, above = median;
    for (int i = 0; i < 64 && baseline(above) < target; ++i) {
        below = above;
        above *= 2.0;
    }
    if (baseline(above) < target) return 0.0;
    for (int i = 0; i < 60; ++i) {
        const double middle = 0.5 * (below + above);
        (baseline(middle) < target ? below : above) = middle;
    }
    return below;
}

// The baseline at the frames' real seconds, kept for the app starts a thread plays one after
// another. Every app start's clock adds the same frame interval from 0, so its frames fall on
// the same seconds, and after the first ad a frame would otherwise make three calls into the
// maths library (the baseline's logarithm, erfc and the logarithm of the survival) for a value
// an earlier app start has already worked out. An entry is used only for the very second it was
// worked out at, so a session whose frames fall elsewhere gets its own values, as before.
struct BaselineMemo {
    // About an hour of frames at 60 a second (3.5 MB at most); later frames are worked out.
    static constexpr size_t kMostEntries = 60 * 3600;
    struct Entry {
        double t, baseline;
    };
    double median = std::numeric_limits<double>::quiet_NaN(), sigma = 0.0;
    std::vector<Entry> entries;  // by t, ascending

    static BaselineMemo& OfThisThread() {
        thread_local BaselineMemo memo;
        return memo;
    }
};

}  // namespace

QuitHazard::QuitHazard(const sim::PlayerSettings& settings, sim::DrawRandom random)
    : fatigue_(settings.fatigue),
      median_(settings.session.median),
      sigma_(settings.session.sigma),
      logMedian_(std::log(median_)),
      zScale_(sigma_ * std::numbers::sqrt2),
      threshold_(random.Exponential(1.0)),
      calmUntil_(CalmUntil(threshold_, median_, [this](double t) { return Baseline(t); })) {}

double QuitHazard::BaselineCumulative(double t, double median, double sigma) {
    if (t <= 0.0) return 0.0;
    return CumulativeAt((std::log(t) - std::log(median)) / (sigma * std::numbers::sqrt2));
}

double QuitHazard::Baseline(double t) const {
    if (t <= 0.0) return 0.0;
    return CumulativeAt((std::log(t) - logMedian_) / zScale_);
}

double QuitHazard::BaselineAt(double now) {
    BaselineMemo& memo = BaselineMemo::OfThisThread();
    if (memo.median != median_ || memo.sigma != sigma_) {
        // Another lognormal's values (a player of another kind in this thread): start over.
        memo.median = median_;
        memo.sigma = sigma_;
        memo.entries.clear();
    }
    std::vector<BaselineMemo::Entry>& entries = memo.entries;
    // The frame after the last one looked up, most of the time.
    size_t at = std::min(memoAt_, entries.size());
    if (at == entries.size() || entries[at].t != now) {
        at = static_cast<size_t>(
            std::lower_bound(entries.begin(), entries.end(), now, [](const BaselineMemo::Entry& e, double t) { return e.t < t; }) -
            entries.begin());
    }
    memoAt_ = at + 1;
    if (at < entries.size() && entries[at].t == now) return entries[at].baseline;
    const double baseline = Baseline(now);
    if (at == entries.size() && entries.size() < BaselineMemo::kMostEntries) entries.push_back({now, baseline});
    return baseline;
}

double QuitHazard::BaselineAtLast() const {
    if (baselineBehind_) {
        baseline_ = Baseline(last_);
        baselineBehind_ = false;
    }
    return baseline_;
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
        // The baseline's share of this step, raised by the annoyance at its middle. Without
        // annoyance nothing is added, so the total is the baseline's own, to the last digit.
        const double s = Annoyance(0.5 * (last_ + now));
        if (s == 0.0 && now < calmUntil_) {
            // Nothing to add, and the baseline is still short of the threshold: it is worked
            // out when a step or a look needs it.
            last_ = now;
            baselineBehind_ = true;
            return false;
        }
        const double baseline = BaselineAt(now);
        if (s > 0.0 && std::isfinite(baseline) && fatigue_.hazard > 0.0) {
            excess_ += (baseline - BaselineAtLast()) * std::expm1(fatigue_.hazard * s);
            calmUntil_ = -std::numeric_limits<double>::infinity();
        }
        baseline_ = baseline;
        baselineBehind_ = false;
        last_ = now;
    }
    return BaselineAtLast() + excess_ >= threshold_;
}

}  // namespace gamesim
