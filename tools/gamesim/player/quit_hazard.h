#pragma once
// When an agent leaves: its quit hazard is the baseline lognormal session length's hazard,
// times exp(hazard * S), S being the annoyance the full-screen ads leave (each show adds its
// format's fatigue weight; it halves every half_life real seconds). The player leaves once the
// hazard accumulated since the app started reaches a threshold drawn at the start (a unit
// exponential, by the inverse transform), so with S at 0 the session's length is exactly a
// draw of the baseline: its cumulative hazard reaches a unit exponential at a lognormal time.

#include <cstddef>
#include <cstdint>

#include "platform/sdk/mediation_sdk.h"
#include "sim/common/draw_random.h"
#include "sim/scenario/player_settings.h"

namespace gamesim {

class QuitHazard {
public:
    // The threshold is drawn from `random` (the app start's "quit" stream).
    QuitHazard(const sim::PlayerSettings& settings, sim::DrawRandom random);

    // A full-screen ad of `format` went on screen at real second `at`.
    void AdShown(sdk::FullScreenFormat format, double at);
    // Accumulates the hazard up to real second `now` (later than the last call); true once it
    // has reached the threshold: the player leaves.
    bool Advance(double now);

    double Threshold() const { return threshold_; }
    double Accumulated() const { return BaselineAtLast() + excess_; }
    double Annoyance(double at) const;

    // The baseline's cumulative hazard at real second `t`: -ln(1 - F(t)), F the lognormal's
    // distribution function.
    static double BaselineCumulative(double t, double median, double sigma);

private:
    // The baseline's cumulative hazard at real second `t`, with the session's constants worked
    // out once: the same digits as BaselineCumulative(t, median, sigma).
    double Baseline(double t) const;
    // Baseline(now) for the step numbered `step` (from 0), from the values kept for this
    // thread's earlier app starts where they have one for this very second.
    double BaselineAt(size_t step, double now);
    // The memo still holds this hazard's lognormal and has room, and `step` is the next it keeps.
    bool MemoNext(size_t step) const;
    // baseline_, worked out if the steps since it was last needed left it behind.
    double BaselineAtLast() const;

    const sim::PlayerSettings::Fatigue fatigue_;
    const double median_, sigma_;
    const double logMedian_, zScale_;  // ln(median) and sigma * sqrt(2)
    double threshold_;
    // Before this real second the baseline alone stays below the threshold: while no ad
    // annoys the player, a step there needs no look at the baseline (-infinity once the
    // annoyance has added to the hazard).
    double calmUntil_;
    double last_ = 0.0;      // real second the hazard is accumulated to
    mutable double baseline_ = 0.0;  // the baseline's cumulative hazard at last_
    mutable bool baselineBehind_ = false;  // baseline_ is that of an earlier second
    double excess_ = 0.0;    // what the annoyance added to it
    double annoyance_ = 0.0;  // S at annoyedAt_
    double annoyedAt_ = 0.0;
    // The baseline values this thread's app starts keep: a hazard steps on the thread that
    // made it.
    struct Memo;
    Memo* memo_;
    uint64_t memoGeneration_;  // the memo's generation when this hazard joined it
    size_t steps_ = 0;         // steps taken (calls of Advance that moved on)
};

}  // namespace gamesim
