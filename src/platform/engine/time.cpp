/*
 * Passes time-scale, frame-rate and UTC calls straight to the engine's clock, with arguments
 * unchecked here.
 */
#include "platform/engine/time.h"

#include "platform/engine/engine.h"

namespace engine {

namespace {
// Looked up anew on each call, so no reference to a clock is kept between calls.
Clock& C() { return Engine::Current().GetClock(); }
}  // namespace

float Time::TimeScale() { return C().TimeScale(); }
void Time::SetTimeScale(float scale) { C().SetTimeScale(scale); }
int Time::TargetFrameRate() { return C().TargetFrameRate(); }
void Time::SetTargetFrameRate(int fps) { C().SetTargetFrameRate(fps); }
UtcTime Time::UtcNow() { return C().UtcNow(); }

}  // namespace engine
