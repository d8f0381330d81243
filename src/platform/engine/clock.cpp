#include "platform/engine/clock.h"

namespace engine {

UtcTime Clock::UtcNow() const {
    const auto real = static_cast<int64_t>(RealTime() * 1e6 + 0.5);
    return UtcTime(std::chrono::microseconds(utcBaseMicros_.load(std::memory_order_relaxed) + real));
}

void Clock::SetUtcNow(UtcTime now) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    utcBaseMicros_.store(micros - static_cast<int64_t>(RealTime() * 1e6 + 0.5), std::memory_order_relaxed);
}

void Clock::BeginFrame(double realDelta) {
    if (realDelta < 0.0) realDelta = 0.0;
    const double delta = realDelta * static_cast<double>(TimeScale());
    // Only the main loop writes the frame's values: a plain store, not a locked add.
    frame_.store(frame_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    realDelta_.store(realDelta, std::memory_order_relaxed);
    delta_.store(delta, std::memory_order_relaxed);
    gameTime_.store(GameTime() + delta, std::memory_order_relaxed);
    PassRealTime(realDelta);
}

void Clock::PassRealTime(double seconds) {
    if (seconds <= 0.0) return;
    realTime_.store(RealTime() + seconds, std::memory_order_relaxed);
}

}  // namespace engine
