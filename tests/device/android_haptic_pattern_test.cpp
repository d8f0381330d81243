/*
 * Checks the arithmetic that turns haptic events into the numbers an Android vibrator takes. The
 * first tests cover the two scalar conversions, and the last one builds whole patterns, whose
 * three arrays depend on those conversions and on the gaps between events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "device/android_haptic_wrapper.h"
#include "platform/template/vibration/vibration_module.h"

namespace {

using Pattern = AndroidHapticWrapper::AndroidHapticPattern;
using tmpl::HapticEvent;
using tmpl::HapticPattern;
using ::testing::ElementsAreArray;

struct Conversion {
    float seconds;
    float intensity;
    int64_t milliseconds;
    int32_t amplitude;
};

TEST(AndroidHapticConversions, SecondsAndIntensityBecomeMillisecondsAndAmplitude) {
    // The amplitudes fit a scale from 1 to 255 cut to a whole number: 0.4 gives 1 + 0.4 * 254 =
    // 102.6, so 102, and 0.999 gives 254.7, so 254.
    const std::vector<Conversion> cases = {
        {0.05f, 0.0f, 50, 1},    // light: an intensity of 0 still vibrates, at the weakest
        {0.08f, 0.4f, 80, 102},  // medium
        {0.12f, 0.6f, 120, 153}, // hard
        {0.05f, 1.5f, 50, 255},  // above 1 counts as 1
        {0.05f, -0.2f, 50, 1},   // below 0 gives the weakest
        {0.3f, 1.0f, 300, 255},
        {0.0019f, 0.5f, 1, 128},  // truncated, not rounded
        {-0.0019f, 0.999f, -1, 254},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.intensity);
        EXPECT_EQ(AndroidHapticWrapper::Milliseconds(c.seconds), c.milliseconds);
        EXPECT_EQ(AndroidHapticWrapper::Amplitude(c.intensity), c.amplitude);
    }
}

TEST(AndroidHapticConversions, ValuesOutsideANumberOrALongAreClampedNotUndefined) {
    // Casting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need a defined answer before the cast.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(AndroidHapticWrapper::Milliseconds(nan), 0);
    EXPECT_EQ(AndroidHapticWrapper::Milliseconds(inf), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(AndroidHapticWrapper::Milliseconds(-1e30f), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(AndroidHapticWrapper::Amplitude(nan), 1);
    EXPECT_EQ(AndroidHapticWrapper::Amplitude(inf), 255);
}

// pattern and amplitudes run in parallel, with amplitude 0 marking a gap. offOn has no amplitudes:
// its entries alternate off and on, starting with off, so it needs a leading 0 when the first
// event starts at once.
struct PatternCase {
    std::string what;
    std::vector<HapticEvent> events;  // {intensity, sharpness, start, duration}
    std::vector<int64_t> pattern;
    std::vector<int32_t> amplitudes;
    std::vector<int64_t> offOn;  // what the pre-26 vibrate(long[], int) is given
};

TEST(AndroidHapticPattern, EventsBecomeSegmentsWithSilentGapsAndAnOffOnArrayForOldPhones) {
    // In the touching case 125 + 250 merge into one on time of 375, then the gap is 750 - 375 =
    // 375. In the overlapping case both events keep their full 500, and the gap is counted from
    // the second event's own end: 1500 - (250 + 500) = 750.
    const std::vector<PatternCase> cases = {
        {"two events with a gap", {{1.0f, 0, 0.0f, 0.1f}, {0.5f, 0, 0.3f, 0.2f}},
         {100, 200, 200}, {255, 0, 128}, {0, 100, 200, 200}},
        {"the built-in light pattern", tmpl::VibrationModule::LightPattern().events, {300}, {255}, {0, 300}},
        {"a late first event starts with a gap", {{1.0f, 0, 0.25f, 0.5f}}, {250, 500}, {0, 255}, {250, 500}},
        {"touching events are one on", {{0.0f, 0, 0.0f, 0.125f}, {1.0f, 0, 0.125f, 0.25f}, {1.0f, 0, 0.75f, 0.25f}},
         {125, 250, 375, 250}, {1, 255, 0, 255}, {0, 375, 375, 250}},
        {"an overlapping event follows at once", {{1.0f, 0, 0.0f, 0.5f}, {1.0f, 0, 0.25f, 0.5f}, {1.0f, 0, 1.5f, 0.25f}},
         {500, 500, 750, 250}, {255, 255, 0, 255}, {0, 1000, 750, 250}},
        {"no events", {}, {}, {}, {}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Pattern built(HapticPattern{"p", c.events});
        EXPECT_EQ(built.ID(), "p");
        EXPECT_THAT(built.Pattern(), ElementsAreArray(c.pattern));
        EXPECT_THAT(built.Amplitudes(), ElementsAreArray(c.amplitudes));
        EXPECT_THAT(built.OffOnPattern(), ElementsAreArray(c.offOn));
    }
}

}  // namespace
