#pragma once
// Vibration on Android phones: the template vibration module's one-shots and patterns turned
// into calls on the phone's vibrator service through the Java bridge. Effects with an
// amplitude from API 26, the plain on/off calls before it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/java/java_ref.h"
#include "platform/template/vibration/haptic_wrapper.h"

class AndroidHapticWrapper : public tmpl::HapticWrapper {
public:
    // One pattern as the vibrator takes it, converted once at registration.
    class AndroidHapticPattern {
    public:
        explicit AndroidHapticPattern(const tmpl::HapticPattern& pattern);

        const std::string& ID() const { return id; }
        // Segment durations in milliseconds, silent gaps included, for createWaveform.
        const std::vector<int64_t>& Pattern() const { return pattern; }
        // One per segment: 0 for a gap, 1 to 255 for an event.
        const std::vector<int32_t>& Amplitudes() const { return amplitudes; }
        // The same vibration for vibrate(long[], int) before API 26, which reads alternating off
        // and on durations starting with an off one: gaps are offs, touching events one on.
        const std::vector<int64_t>& OffOnPattern() const { return offOnPattern; }

    private:
        std::string id;
        std::vector<int64_t> pattern;
        std::vector<int32_t> amplitudes;
        std::vector<int64_t> offOnPattern;
    };

    static constexpr int32_t kFirstVibrationEffectSdk = 26;

    // Makes the template's vibration module use this wrapper for the rest of this run of the
    // app. Call at start-up, before anything vibrates.
    static void Install();

    void Initialise() override;
    void Play(float duration, float intensity) override;
    void Play(const std::string& patternID) override;
    void RegisterPattern(const tmpl::HapticPattern& pattern) override;

    // Seconds x 1000 as a 32-bit float, truncated toward zero (NaN gives 0, beyond the range of
    // a long its end).
    static int64_t Milliseconds(float seconds);
    // min(intensity, 1) x 254 + 1 as a 32-bit float, truncated: 1 to 255, so an intensity of 0
    // still vibrates. Negative or NaN gives 1.
    static int32_t Amplitude(float intensity);
    // The 32-bit hash patterns are keyed by (FNV-1a of the id's bytes).
    static int32_t PatternHash(std::string_view patternID);

    // For tests and diagnostics.
    const std::map<int32_t, AndroidHapticPattern>& RegisteredPatterns() const { return registeredPatterns; }
    bool HasVibrationService() const { return static_cast<bool>(vibrationService); }
    int32_t SdkVersion() const { return sdkVersion; }

private:
    std::map<int32_t, AndroidHapticPattern> registeredPatterns;
    platform::javabridge::JavaObject vibrationService;  // empty until Initialise finds it
    int32_t sdkVersion = 0;
};
