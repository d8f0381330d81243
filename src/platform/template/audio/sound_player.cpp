#include "platform/template/audio/sound_player.h"

#include "platform/engine/class_state.h"
#include "platform/engine/time.h"

namespace tmpl {

namespace {
// Real time is a sum of frame deltas; this keeps 30 frames of 1/60 s from falling short of 0.5 s.
constexpr double kTimeEpsilon = 1e-6;
SoundPlayer::State& S() { return engine::ClassState<SoundPlayer::State>::Get(); }
}  // namespace

void SoundPlayer::PlaySound(const AudioClipRef& clip, float volume, float pitch, float minDelay) {
    if (!clip) return;
    auto& state = S();
    const double now = engine::Time::RealTime();
    const auto last = state.lastPlayed.find(clip->name);
    if (minDelay > 0.0f && last != state.lastPlayed.end() && now - last->second + kTimeEpsilon < minDelay) return;
    state.lastPlayed[clip->name] = now;
    state.history.push_back({clip->name, volume, pitch, minDelay, engine::Time::FrameCount(), now});
}

SoundLibrary& SoundPlayer::Library() { return S().library; }

const std::vector<PlayedSound>& SoundPlayer::History() { return S().history; }

void SoundPlayer::ClearHistory() { S().history.clear(); }

}  // namespace tmpl
