#pragma once
// The running engine's clock, as game code reaches it.

#include <cstdint>

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"

namespace engine {

// The frame's values are read many times a frame, so those are inline.
struct Time {
    // Game seconds since start (scaled).
    static double GameTime() { return Engine::Current().GetClock().GameTime(); }
    // Real seconds since start (unscaled).
    static double RealTime() { return Engine::Current().GetClock().RealTime(); }
    // Game seconds of this frame.
    static float DeltaTime() { return static_cast<float>(Engine::Current().GetClock().DeltaTime()); }
    // Real seconds of this frame.
    static float RealDeltaTime() { return static_cast<float>(Engine::Current().GetClock().RealDeltaTime()); }
    static int64_t FrameCount() { return Engine::Current().GetClock().FrameCount(); }
    static float TimeScale();
    static void SetTimeScale(float scale);
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    static UtcTime UtcNow();
};

}  // namespace engine
