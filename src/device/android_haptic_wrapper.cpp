/*
 * Turns durations in seconds and intensities into the milliseconds and amplitudes of the Android
 * vibrator, and calls it through the Java bridge. Initialise comes first: it empties the pattern
 * table, then fetches the vibrator service and the API level. RegisterPattern converts a pattern
 * once into two layouts, one with amplitudes and one of alternating off and on times. Both Play
 * overloads do nothing without the service, and choose the effect calls or the older calls by API
 * level.
 */
#include "device/android_haptic_wrapper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "platform/engine/log.h"
#include "platform/java/java_runtime.h"
#include "platform/template/vibration/vibration_module.h"

using platform::javabridge::CurrentJavaRuntime;
using platform::javabridge::JavaArg;
using platform::javabridge::JavaClass;
using platform::javabridge::JavaException;
using platform::javabridge::JavaObject;
using platform::javabridge::JavaRuntime;
using platform::javabridge::kPlayerClassName;

namespace {

constexpr std::string_view kBuildVersionClass = "android.os.Build$VERSION";
constexpr std::string_view kVibrationEffectClass = "android.os.VibrationEffect";
// Passed as the repeat index of a waveform: -1 plays it once, while 0 or more would be the place
// in the array to loop from.
constexpr int32_t kNoRepeat = -1;

// The vibrate(long[], int) reading of (duration, amplitude) segments: even places are offs,
// odd places ons. Neighbours of the same kind add up, so touching events make one on.
std::vector<int64_t> OffOnDurations(const std::vector<int64_t>& timings, const std::vector<int32_t>& amplitudes) {
    // Timings {100, 50, 200} with amplitudes {255, 0, 128} give {0, 100, 50, 200}: no delay, on
    // for 100, off for 50, on for 200.
    std::vector<int64_t> offOn;
    for (size_t i = 0; i < timings.size(); ++i) {
        const bool on = amplitudes[i] > 0;
        // The first place is read as an off time, so a pattern that begins with an event needs a
        // zero-length off before it; without it every on and off would swap.
        if (offOn.empty() && on) offOn.push_back(0);
        // An even count means the last entry sits at an odd index, which is an on time.
        const bool lastOn = !offOn.empty() && offOn.size() % 2 == 0;
        if (!offOn.empty() && lastOn == on) {
            offOn.back() += timings[i];
        } else {
            offOn.push_back(timings[i]);
        }
    }
    return offOn;
}

}  // namespace

AndroidHapticWrapper::AndroidHapticPattern::AndroidHapticPattern(const tmpl::HapticPattern& source)
    : id(source.id) {
    // Events are taken in list order, and a gap is measured from the end of the one before. An
    // event at 0 s for 0.25 s at intensity 1 and another at 0.5 s for 0.125 s at 0.5 give
    // durations {250, 250, 125} and amplitudes {255, 0, 128}. An event that starts at or before
    // the previous end is appended with no gap.
    float end = 0.0f;
    for (const tmpl::HapticEvent& event : source.events) {
        if (event.startTime > end) {
            pattern.push_back(Milliseconds(event.startTime - end));
            amplitudes.push_back(0);
        }
        pattern.push_back(Milliseconds(event.duration));
        amplitudes.push_back(Amplitude(event.intensity));
        end = event.startTime + event.duration;
    }
    // Needs both lists complete, with one amplitude for each duration.
    offOnPattern = OffOnDurations(pattern, amplitudes);
}

void AndroidHapticWrapper::Install() {
    tmpl::VibrationModule::SetWrapperFactory([] { return std::make_unique<AndroidHapticWrapper>(); });
}

void AndroidHapticWrapper::Initialise() {
    // Patterns registered before this call are dropped, so registration has to follow it. It
    // stands outside the guarded call and happens even when the Java look-ups fail.
    registeredPatterns.clear();
    GuardedCall("Failed to initialise haptic module!", [this] {
        JavaRuntime& java = CurrentJavaRuntime();
        {
            JavaClass player = java.FindClass(kPlayerClassName);
            JavaObject activity = java.GetStaticObjectField(player, "currentActivity");
            JavaObject service = java.CallObjectMethod(activity, "getSystemService", {JavaArg::String("vibrator")});
            // A phone without a vibrator answers null; say so once here rather than never vibrate
            // without a word.
            if (!service) throw JavaException("getSystemService(\"vibrator\") returned null");
            // Stored only after the null test. If reading the version below throws, sdkVersion
            // keeps its earlier value, 0 on a first run, which selects the calls used before API
            // 26.
            vibrationService = std::move(service);
        }
        JavaClass version = java.FindClass(kBuildVersionClass);
        sdkVersion = java.GetStaticIntField(version, "SDK_INT");
    });
}

void AndroidHapticWrapper::RegisterPattern(const tmpl::HapticPattern& pattern) {
    const int32_t hash = PatternHash(pattern.id);
    if (auto found = registeredPatterns.find(hash); found != registeredPatterns.end()) {
        // The first registration of an id wins. A different id with the same hash would play
        // the other's vibration, so it is refused out loud.
        if (found->second.ID() != pattern.id) {
            engine::Log::Warning(
                fmt::format("[Haptic]: Pattern ID {0} has the same hash as pattern ID {1}; it is not registered.",
                            pattern.id, found->second.ID()));
        }
        // Registering the same id again also ends here, silently, and keeps the first conversion
        // even if the events differ.
        return;
    }
    registeredPatterns.emplace(hash, AndroidHapticPattern(pattern));
}

void AndroidHapticWrapper::Play(float duration, float intensity) {
    if (!vibrationService) return;
    GuardedCall("Failed to play haptic!", [&] {
        JavaRuntime& java = CurrentJavaRuntime();
        const int64_t milliseconds = Milliseconds(duration);
        if (sdkVersion >= kFirstVibrationEffectSdk) {
            JavaObject effect;
            {
                JavaClass effects = java.FindClass(kVibrationEffectClass);
                effect = java.CallStaticObjectMethod(effects, "createOneShot",
                                                     {JavaArg::Long(milliseconds), JavaArg::Int(Amplitude(intensity))});
            }
            java.CallVoidMethod(vibrationService, "vibrate", {JavaArg::Object(effect)});
        } else {
            // The older call takes only a duration, so intensity has no effect below API 26.
            java.CallVoidMethod(vibrationService, "vibrate", {JavaArg::Long(milliseconds)});
        }
    });
}

void AndroidHapticWrapper::Play(const std::string& patternID) {
    const auto found = registeredPatterns.find(PatternHash(patternID));
    // The id is compared as well as the hash: a pattern refused for a hash clash would otherwise
    // find the other pattern's entry and play that.
    if (found == registeredPatterns.end() || found->second.ID() != patternID || !vibrationService) return;
    const AndroidHapticPattern& pattern = found->second;
    GuardedCall(fmt::format("Failed to play pattern with ID: {0}!", patternID), [&] {
        JavaRuntime& java = CurrentJavaRuntime();
        if (sdkVersion >= kFirstVibrationEffectSdk) {
            JavaObject effect;
            {
                JavaClass effects = java.FindClass(kVibrationEffectClass);
                effect = java.CallStaticObjectMethod(effects, "createWaveform",
                                                     {JavaArg::LongArray(pattern.Pattern()),
                                                      JavaArg::IntArray(pattern.Amplitudes()), JavaArg::Int(kNoRepeat)});
            }
            java.CallVoidMethod(vibrationService, "vibrate", {JavaArg::Object(effect)});
        } else {
            java.CallVoidMethod(vibrationService, "vibrate",
                                {JavaArg::LongArray(pattern.OffOnPattern()), JavaArg::Int(kNoRepeat)});
        }
    });
}

int64_t AndroidHapticWrapper::Milliseconds(float seconds) {
    const float product = seconds * 1000.0f;
    // Tested first because NaN fails both range comparisons below and would reach the cast, where
    // the conversion is undefined.
    if (std::isnan(product)) return 0;
    // 2^63 is exact as a float; converting anything from there on is undefined, so clamp.
    constexpr float kLongEnd = 9223372036854775808.0f;
    if (product >= kLongEnd) return std::numeric_limits<int64_t>::max();
    if (product <= -kLongEnd) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(product);
}

int32_t AndroidHapticWrapper::Amplitude(float intensity) {
    // Written as a negated comparison so that NaN, which fails every ordering test, is caught
    // together with negative values.
    if (!(intensity >= 0.0f)) return 1;
    // Intensity 0 gives 1, 0.5 gives 128, and 1 or more gives 255. The result never reaches 0, the
    // value that marks a gap in a pattern and that OffOnDurations reads as off.
    const float amplitude = std::min(intensity, 1.0f) * 254.0f + 1.0f;
    return static_cast<int32_t>(amplitude);
}

int32_t AndroidHapticWrapper::PatternHash(std::string_view patternID) {
    uint32_t hash = 2166136261u;
    for (const char c : patternID) {
        // Plain char may be signed; without the cast a byte of 0x80 or above would be
        // sign-extended and change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on; signed overflow would
        // be undefined.
        hash *= 16777619u;
    }
    return static_cast<int32_t>(hash);
}
