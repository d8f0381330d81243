#pragma once
// The running engine's clock, as game code reaches it.

#include <cstdint>

#include "platform/engine/clock.h"

namespace engine {

struct Time {
    static double GameTime();      // game seconds since start (scaled)
    static double RealTime();      // real seconds since start (unscaled)
    static float DeltaTime();      // game seconds of this frame
    static float RealDeltaTime();  // real seconds of this frame
    static int64_t FrameCount();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    static UtcTime UtcNow();
};

}  // namespace engine
