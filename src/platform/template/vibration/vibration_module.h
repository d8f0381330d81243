#pragma once
// The template's vibration module: presets and patterns that pages and components play, passed
// to one platform wrapper when vibration is switched on in the settings.
//
//   tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);   // a button tap
//   tmpl::VibrationModule::PlayPattern("light");
//
// The wrapper is made when the module is first used (a play, a registration or Wrapper()),
// by the factory the host set for this run, and is then given Initialise() and the built-in
// "light" pattern. Without a factory the module vibrates nowhere but still records its plays.
// Everything here is class-level state of one run of the app, on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/template/vibration/haptic_pattern.h"
#include "platform/template/vibration/haptic_wrapper.h"

namespace tmpl {

enum class HapticPreset { Light, Medium, Hard };

// One request the module passed on to its wrapper.
struct HapticPlay {
    enum class Kind { Preset, OneShot, Pattern };
    Kind kind = Kind::OneShot;
    HapticPreset preset = HapticPreset::Light;  // Preset
    float duration = 0.0f;                      // Preset and OneShot: seconds
    float intensity = 0.0f;                     // Preset and OneShot
    std::string patternID;                      // Pattern

    bool operator==(const HapticPlay&) const = default;
    // "light", "medium", "hard", "one-shot 0.2 s at 0.5", "pattern light".
    std::string ToString() const;
};

struct VibrationModule {
    using WrapperFactory = std::function<std::unique_ptr<HapticWrapper>()>;

    struct PresetValues {
        float duration = 0.0f;  // seconds
        float intensity = 0.0f;
    };

    static constexpr std::string_view kLightPatternID = "light";

    // The platform's wrapper for this run. Set it at start-up, before the first vibration: once
    // the wrapper is made, a new factory is ignored with a warning. A factory that returns null,
    // or none at all, gives the base wrapper, which vibrates nowhere. The factory must not throw.
    static void SetWrapperFactory(WrapperFactory factory);

    // light (0.05 s, 0.0), medium (0.08 s, 0.4), hard (0.12 s, 0.6).
    static void Play(HapticPreset preset);
    static void Play(float duration, float intensity);
    static void PlayPattern(const std::string& patternID);
    // Patterns beyond the built-in one; the wrapper keeps the first registration of an id.
    static void RegisterPattern(const HapticPattern& pattern);

    // The settings switch, on when the app starts. While it is off nothing plays or is recorded.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Plays passed to the wrapper this run, in order, for tests and the trace.
    static const std::vector<HapticPlay>& Plays();
    static std::vector<std::string> PlayLog();  // HapticPlay::ToString of each
    static void ClearPlays();

    // The wrapper, made now if the module has not been used yet.
    static HapticWrapper& Wrapper();

    static PresetValues ValuesOf(HapticPreset preset);
    // One event: intensity 1, sharpness 0, start 0 s, duration 0.3 s.
    static HapticPattern LightPattern();
};

}  // namespace tmpl
