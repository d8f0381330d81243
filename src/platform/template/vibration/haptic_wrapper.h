#pragma once
// What the vibration module drives: one platform's vibrator behind four calls. This base
// vibrates nowhere, so it is also the wrapper of a platform without one.

#include <functional>
#include <string>
#include <string_view>

#include "platform/template/vibration/haptic_pattern.h"

namespace tmpl {

// Contract for platform wrappers:
// - Thread: the main thread only; every call is synchronous.
// - Order: the module calls Initialise once, then RegisterPattern for its built-in patterns,
//   then any number of plays.
// - Failure: no method throws to the module. Wrappers run their platform calls inside
//   GuardedCall, which turns a failure into two error lines and lets the game go on.
class HapticWrapper {
public:
    HapticWrapper() = default;
    HapticWrapper(const HapticWrapper&) = delete;
    HapticWrapper& operator=(const HapticWrapper&) = delete;
    virtual ~HapticWrapper() = default;

    // Finds the platform's vibrator.
    virtual void Initialise() {}
    // A single vibration of `duration` seconds at `intensity` (0 to 1).
    virtual void Play(float duration, float intensity) {
        (void)duration;
        (void)intensity;
    }
    // A pattern registered before under this id; an unknown id plays nothing.
    virtual void Play(const std::string& patternID) { (void)patternID; }
    // Makes a pattern playable by its id. The pattern is read during the call only.
    virtual void RegisterPattern(const HapticPattern& pattern) { (void)pattern; }

protected:
    // Runs `action`. If it throws, logs the error "[Haptic]: " + message, then the exception on
    // the next error line, and returns normally.
    static void GuardedCall(std::string_view message, const std::function<void()>& action);
};

}  // namespace tmpl
