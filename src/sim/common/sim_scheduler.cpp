/*
 * Keeps timed actions in one list, stamped with due time, frame and sequence number, and runs the
 * due ones when the engine calls Advance.
 */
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
    entries_.push_back({clock.RealTime() + std::max(0.0, seconds), clock.FrameCount(), nextSequence_++, std::move(action)});
}

void SimScheduler::Advance(const engine::Clock& clock) {
    // Actions may schedule more; those wait for a later frame.
    std::vector<Entry> due;
    // Due entries leave the list before any action runs, since an action that schedules another
    // grows entries_ and would invalidate iterators into it.
    auto it = std::stable_partition(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !(e.frame < clock.FrameCount() && e.due <= clock.RealTime() + kEpsilon);
    });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(entries_.end()));
    entries_.erase(it, entries_.end());
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    for (auto& e : due) {
        if (e.action) e.action();
    }
}

}  // namespace sim
