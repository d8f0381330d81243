#include "sim/common/sim_scheduler.h"

#include <algorithm>

namespace sim {

namespace {
// Absorbs rounding in the clock: an entry due at 0.8 already runs when the time reads 0.7999995.
constexpr double kEpsilon = 1e-6;
}

SimScheduler::SimScheduler() { engine::Engine::Current().AddFrameSystem(this); }

SimScheduler::~SimScheduler() {
    if (engine::Engine::HasCurrent()) engine::Engine::Current().RemoveFrameSystem(this);
}

SimScheduler& SimScheduler::Current() { return engine::ClassState<SimScheduler>::Get(); }

void SimScheduler::AfterRealSeconds(double seconds, std::function<void()> action) {
    const auto& clock = engine::Engine::Current().GetClock();
    const double due = clock.RealTime() + std::max(0.0, seconds);
    entries_.push_back({due, clock.FrameCount(), nextSequence_++, std::move(action)});
    earliestDue_ = std::min(earliestDue_, due);
}

void SimScheduler::Advance(const engine::Clock& clock) {
    if (earliestDue_ > clock.RealTime() + kEpsilon) return;
    // Actions may schedule more; those wait for a later frame.
    auto it = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !(e.frame < clock.FrameCount() && e.due <= clock.RealTime() + kEpsilon);
    });
    due_.assign(std::make_move_iterator(it), std::make_move_iterator(entries_.end()));
    entries_.erase(it, entries_.end());
    earliestDue_ = std::numeric_limits<double>::infinity();
    for (const Entry& e : entries_) earliestDue_ = std::min(earliestDue_, e.due);
    std::sort(due_.begin(), due_.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    // An action may schedule another (AfterRealSeconds sees the list above) but never
    // advances the scheduler: the due list stays put while it runs.
    std::vector<Entry> due = std::move(due_);
    for (auto& e : due) {
        if (e.action) e.action();
    }
    due.clear();
    due_ = std::move(due);
}

}  // namespace sim
