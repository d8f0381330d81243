/*
 * Tells UTC as a stored base plus RealTime, both in whole microseconds.
 */
#include "platform/engine/clock.h"

namespace engine {

UtcTime Clock::UtcNow() const {
    const auto real = static_cast<int64_t>(RealTime() * 1e6 + 0.5);
    return UtcTime(std::chrono::microseconds(utcBaseMicros_.load(std::memory_order_relaxed) + real));
}

// At RealTime 2.5 the base becomes `now` minus 2,500,000, which UtcNow adds back.
void Clock::SetUtcNow(UtcTime now) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    utcBaseMicros_.store(micros - static_cast<int64_t>(RealTime() * 1e6 + 0.5), std::memory_order_relaxed);
}

}  // namespace engine
