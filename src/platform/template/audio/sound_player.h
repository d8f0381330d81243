#pragma once
// Plays sound clips. There is no audio device here: every play is recorded, so tests and the
// simulator can read what the game played.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/template/audio/audio_clip.h"

namespace tmpl {

// The clips the interface uses everywhere.
struct SoundLibrary {
    AudioClipRef buttonSound = MakeAudioClip("ButtonClick");
};

struct PlayedSound {
    std::string clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    float minDelay = 0.0f;
    int64_t frame = 0;
    double realTime = 0.0;
};

class SoundPlayer {
public:
    // Plays `clip` at `volume` (0 to 1) and `pitch`. A clip played again sooner than `minDelay`
    // real seconds after its last play is skipped. An empty clip plays nothing.
    static void PlaySound(const AudioClipRef& clip, float volume = 1.0f, float pitch = 1.0f, float minDelay = 0.0f);

    static SoundLibrary& Library();
    // Every play of this run, oldest first.
    static const std::vector<PlayedSound>& History();
    static void ClearHistory();

    // Class-level state of one run (held by ClassState).
    struct State {
        SoundLibrary library;
        std::vector<PlayedSound> history;
        std::map<std::string, double> lastPlayed;  // clip name -> real time
    };
};

}  // namespace tmpl
