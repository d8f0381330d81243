#pragma once
// The engine's clock: frame counter, game time (scaled), real time (unscaled), frame deltas,
// time scale, target frame rate and a UTC clock that the host (the simulator) controls.
//
// The frame values are written by the main loop and may be read from SDK threads (log
// records are stamped with them), hence the relaxed atomics.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace engine {

using UtcTime = std::chrono::system_clock::time_point;

class Clock {
public:
    int64_t FrameCount() const { return frame_.load(std::memory_order_relaxed); }
    double GameTime() const { return gameTime_.load(std::memory_order_relaxed); }
    double RealTime() const { return realTime_.load(std::memory_order_relaxed); }
    double DeltaTime() const { return delta_.load(std::memory_order_relaxed); }
    double RealDeltaTime() const { return realDelta_.load(std::memory_order_relaxed); }

    float TimeScale() const { return timeScale_.load(std::memory_order_relaxed); }
    void SetTimeScale(float scale) { timeScale_.store(scale < 0.0f ? 0.0f : scale, std::memory_order_relaxed); }

    int TargetFrameRate() const { return targetFrameRate_.load(std::memory_order_relaxed); }
    void SetTargetFrameRate(int fps) { targetFrameRate_.store(fps, std::memory_order_relaxed); }

    UtcTime UtcNow() const;
    void SetUtcNow(UtcTime now);

    // Starts a frame: counts it and moves both times on (game time by realDelta x time scale).
    // Every frame: inline, as the getters are.
    void BeginFrame(double realDelta) {
        if (realDelta < 0.0) realDelta = 0.0;
        const double delta = realDelta * static_cast<double>(TimeScale());
        // Only the main loop writes the frame's values: a plain store, not a locked add.
        frame_.store(frame_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        realDelta_.store(realDelta, std::memory_order_relaxed);
        delta_.store(delta, std::memory_order_relaxed);
        gameTime_.store(GameTime() + delta, std::memory_order_relaxed);
        PassRealTime(realDelta);
    }
    // Lets real time (and the UTC clock) pass without a frame, as while the app sits in the
    // background.
    void PassRealTime(double seconds) {
        if (seconds <= 0.0) return;
        realTime_.store(RealTime() + seconds, std::memory_order_relaxed);
    }

private:
    std::atomic<int64_t> frame_{0};
    std::atomic<double> gameTime_{0.0};
    std::atomic<double> realTime_{0.0};
    std::atomic<double> delta_{0.0};
    std::atomic<double> realDelta_{0.0};
    std::atomic<float> timeScale_{1.0f};
    std::atomic<int> targetFrameRate_{-1};
    // UTC = this base + real time, so the two clocks never drift apart.
    std::atomic<int64_t> utcBaseMicros_{0};
};

}  // namespace engine
