#include "gamesim/player/quit_hazard.h"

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

}  // namespace

// The baseline at the steps of the app starts a thread plays one after another, by step. Every
// app start's clock adds the same frame interval from 0 and its player steps once a frame, so
// its n-th step falls on the same real second as the others', and after the first ad a step
// would otherwise make three calls into the maths library (the logarithm of the time, erfc and
// the logarithm of the survival) for a value an earlier app start has already worked out. An
// entry is used only at the very second it was made for: a step that falls elsewhere works its
// value out, as before.
struct QuitHazard::Memo {
    // About 36 minutes of steps at 60 a second, 2 MiB: room for them is made at once, so that a
    // step never allocates (the pages are the system's to map as the steps reach them); later
    // steps work their values out.
    static constexpr size_t kMostEntries = size_t{1} << 17;
    struct Entry {
        double t;
        double baseline;  // NaN until a step after an ad needs it
    };
    double median = std::numeric_limits<double>::quiet_NaN(), sigma = std::numeric_limits<double>::quiet_NaN();
    uint64_t generation = 0;  // counts the starts over, for another lognormal
    std::vector<Entry> entries;

    // The thread's memo, started over if it holds another lognormal's values.
    static Memo& Join(double median, double sigma) {
        thread_local Memo memo;
        if (memo.median != median || memo.sigma != sigma) {
            memo.median = median;
            memo.sigma = sigma;
            memo.entries.clear();
            memo.entries.reserve(kMostEntries);
            ++memo.generation;
        }
        return memo;
    }
};

QuitHazard::QuitHazard(const sim::PlayerSettings& settings, sim::DrawRandom random)
    : fatigue_(settings.fatigue),
      median_(settings.session.median),
      sigma_(settings.session.sigma),
      logMedian_(std::log(median_)),
      zScale_(sigma_ * std::numbers::sqrt2),
      threshold_(random.Exponential(1.0)),
      calmUntil_(CalmUntil(threshold_, median_, [this](double t) { return Baseline(t); })),
      memo_(&Memo::Join(median_, sigma_)),
      memoGeneration_(memo_->generation) {}

double QuitHazard::BaselineCumulative(double t, double median, double sigma) {
    if (t <= 0.0) return 0.0;
    return CumulativeAt((std::log(t) - std::log(median)) / (sigma * std::numbers::sqrt2));
}

double QuitHazard::Baseline(double t) const {
    if (t <= 0.0) return 0.0;
    return CumulativeAt((std::log(t) - logMedian_) / zScale_);
}

bool QuitHazard::MemoNext(size_t step) const {
    return memo_->generation == memoGeneration_ && step == memo_->entries.size() && step < Memo::kMostEntries;
}

double QuitHazard::BaselineAt(size_t step, double now) {
    if (MemoNext(step)) {
        memo_->entries.push_back({now, Baseline(now)});
        return memo_->entries.back().baseline;
    }
    if (memo_->generation == memoGeneration_ && step < memo_->entries.size()) {
        Memo::Entry& entry = memo_->entries[step];
        if (entry.t == now) {
            if (std::isnan(entry.baseline)) entry.baseline = Baseline(now);
            return entry.baseline;
        }
    }
    return Baseline(now);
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
        const size_t step = steps_++;
        // The baseline's share of this step, raised by the annoyance at its middle. Without
        // annoyance nothing is added, so the total is the baseline's own, to the last digit.
        const double s = Annoyance(0.5 * (last_ + now));
        if (s == 0.0 && now < calmUntil_) {
            // Nothing to add, and the baseline is still short of the threshold: it is worked
            // out when a step or a look needs it. The first app start to come this far marks
            // the step's second for the steps after an ad of those that come later.
            if (MemoNext(step)) memo_->entries.push_back({now, std::numeric_limits<double>::quiet_NaN()});
            last_ = now;
            baselineBehind_ = true;
            return false;
        }
        const double baseline = BaselineAt(step, now);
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
