#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/android_haptic_wrapper.h"
#include "platform/java/java_runtime.h"
#include "platform/template/vibration/vibration_module.h"
#include "sim/android/android_runtime.h"
#include "support/engine_fixture.h"

namespace {

using platform::javabridge::InstallJavaRuntime;
using platform::javabridge::JavaRuntime;
using platform::javabridge::kPlayerClassName;
using sim::AndroidRuntime;
using sim::Vibration;
using sim::VibrationEffectContent;
using tmpl::HapticEvent;
using tmpl::HapticPattern;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kPlayer(kPlayerClassName);
const std::string kInitialiseFailed = "[Haptic]: Failed to initialise haptic module!";
const std::string kPlayFailed = "[Haptic]: Failed to play haptic!";

Vibration Effect(VibrationEffectContent content) {
    return Vibration{Vibration::Overload::Effect, 0, {}, -1, std::move(content)};
}

// {start 0, duration 0.1} at full intensity, then {start 0.3, duration 0.2} at half.
HapticPattern TwoBeats() { return HapticPattern{"two", {{1.0f, 0.0f, 0.0f, 0.1f}, {0.5f, 0.0f, 0.3f, 0.2f}}}; }

// Public: the case tables below drive the fixture from lambdas.
class AndroidHapticWrapperTest : public EngineTest {
public:
    AndroidHapticWrapperTest() : previous(InstallJavaRuntime(&runtime)) {}
    ~AndroidHapticWrapperTest() override { InstallJavaRuntime(previous); }

    // A wrapper set up as the vibration module sets it up, on a phone of this API level. The
    // runtime's records and the log start empty after it.
    std::unique_ptr<AndroidHapticWrapper> Started(int32_t sdk = AndroidRuntime::kDefaultSdkInt) {
        logs->Clear();
        runtime.SetSdkInt(sdk);
        auto wrapper = std::make_unique<AndroidHapticWrapper>();
        wrapper->Initialise();
        wrapper->RegisterPattern(tmpl::VibrationModule::LightPattern());
        EXPECT_THAT(Errors(), IsEmpty());
        runtime.ClearRecords();
        logs->Clear();
        return wrapper;
    }

    std::vector<std::string> Errors() const { return logs->Texts(engine::LogLevel::Error); }

    AndroidRuntime runtime;
    JavaRuntime* previous;
};

TEST_F(AndroidHapticWrapperTest, InitialiseFindsTheVibratorAndTheApiLevelAndKeepsOnlyTheService) {
    runtime.SetSdkInt(30);
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();

    EXPECT_TRUE(wrapper.HasVibrationService());
    EXPECT_EQ(wrapper.SdkVersion(), 30);
    EXPECT_THAT(runtime.CallLog(), ElementsAre(kPlayer + ".currentActivity", kPlayer + ".getSystemService(\"vibrator\")",
                                               "android.os.Build$VERSION.SDK_INT"));
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
    EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2"));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

struct ApiLevelCase {
    int32_t sdk;
    std::vector<std::string> calls;
    std::vector<Vibration> vibrations;
    int classHandles;  // opened (and released) by the three plays
};

TEST_F(AndroidHapticWrapperTest, PlaysUseEffectsFromApi26AndThePlainCallsBefore) {
    const std::vector<ApiLevelCase> cases = {
        {25,
         {"android.os.Vibrator.vibrate(long 50)", "android.os.Vibrator.vibrate(long[] {0, 300}, int -1)",
          "android.os.Vibrator.vibrate(long[] {0, 100, 200, 200}, int -1)"},
         {Vibration{Vibration::Overload::Milliseconds, 50, {}, -1, {}},
          Vibration{Vibration::Overload::Pattern, 0, {0, 300}, -1, {}},
          Vibration{Vibration::Overload::Pattern, 0, {0, 100, 200, 200}, -1, {}}},
         0},
        {26,
         {"android.os.VibrationEffect.createOneShot(long 50, int 1)",
          "android.os.Vibrator.vibrate(android.os.VibrationEffect@3)",
          "android.os.VibrationEffect.createWaveform(long[] {300}, int[] {255}, int -1)",
          "android.os.Vibrator.vibrate(android.os.VibrationEffect@4)",
          "android.os.VibrationEffect.createWaveform(long[] {100, 200, 200}, int[] {255, 0, 128}, int -1)",
          "android.os.Vibrator.vibrate(android.os.VibrationEffect@5)"},
         {Effect(VibrationEffectContent::OneShot(50, 1)), Effect(VibrationEffectContent::Waveform({300}, {255}, -1)),
          Effect(VibrationEffectContent::Waveform({100, 200, 200}, {255, 0, 128}, -1))},
         3},
    };
    for (const ApiLevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "API " << c.sdk);
        auto wrapper = Started(c.sdk);
        wrapper->RegisterPattern(TwoBeats());
        const int handlesBefore = runtime.ClassHandlesAcquired();

        wrapper->Play(0.05f, 0.0f);
        wrapper->Play("light");
        wrapper->Play("two");

        EXPECT_EQ(runtime.CallLog(), c.calls);
        EXPECT_EQ(runtime.Vibrations(), c.vibrations);
        EXPECT_EQ(runtime.ClassHandlesAcquired() - handlesBefore, c.classHandles);
        EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
        EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2")) << "effects go after use";
        EXPECT_THAT(logs->Texts(), IsEmpty());
    }
}

TEST_F(AndroidHapticWrapperTest, TheFirstRegistrationOfAnIdIsKept) {
    auto wrapper = Started();
    wrapper->RegisterPattern(HapticPattern{"light", {{0.5f, 0.0f, 0.0f, 1.0f}}});
    wrapper->RegisterPattern(TwoBeats());
    wrapper->RegisterPattern(HapticPattern{"two", {{1.0f, 0.0f, 0.0f, 1.0f}}});

    wrapper->Play("light");
    wrapper->Play("two");

    EXPECT_EQ(wrapper->RegisteredPatterns().size(), 2u);
    EXPECT_THAT(runtime.Vibrations(),
                ElementsAre(Effect(VibrationEffectContent::Waveform({300}, {255}, -1)),
                            Effect(VibrationEffectContent::Waveform({100, 200, 200}, {255, 0, 128}, -1))));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_F(AndroidHapticWrapperTest, AnUnregisteredIdPlaysNothingAndLogsNothing) {
    auto wrapper = Started();
    wrapper->Play("heavy");
    wrapper->Play("");
    EXPECT_THAT(runtime.Calls(), IsEmpty());
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_F(AndroidHapticWrapperTest, AnIdThatOnlySharesAHashIsNeitherRegisteredNorPlayedInsteadOfTheOther) {
    const std::string first = "pattern1232789";
    const std::string second = "pattern1429192";
    ASSERT_EQ(AndroidHapticWrapper::PatternHash(first), AndroidHapticWrapper::PatternHash(second));
    auto wrapper = Started();
    wrapper->RegisterPattern(HapticPattern{first, {{1.0f, 0.0f, 0.0f, 0.25f}}});

    wrapper->Play(second);
    EXPECT_THAT(runtime.Calls(), IsEmpty()) << "an unregistered id, whatever its hash";

    wrapper->RegisterPattern(HapticPattern{second, {{1.0f, 0.0f, 0.0f, 0.5f}}});
    EXPECT_THAT(logs->Texts(engine::LogLevel::Warning),
                ElementsAre("[Haptic]: Pattern ID pattern1429192 has the same hash as pattern ID pattern1232789; "
                            "it is not registered."));
    wrapper->Play(second);
    wrapper->Play(first);
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(Effect(VibrationEffectContent::Waveform({250}, {255}, -1))));
}

struct InitialiseFailure {
    std::string what;
    std::function<void(AndroidRuntime&)> arrange;
    std::string exception;  // part of the second error line
};

TEST_F(AndroidHapticWrapperTest, AVibratorThatCannotBeObtainedLogsOnePairAtInitialisationAndPlaysSilently) {
    const std::vector<InitialiseFailure> cases = {
        {"the player class is missing", [](AndroidRuntime& r) { r.FailClass(kPlayer, "no player class"); },
         "no player class"},
        {"the activity cannot be read",
         [](AndroidRuntime& r) { r.FailCall("currentActivity", "java.lang.IllegalStateException: not attached"); },
         "java.lang.IllegalStateException: not attached"},
        {"no activity yet", [](AndroidRuntime& r) { r.SetActivityPresent(false); }, "NullPointerException"},
        {"the service call throws",
         [](AndroidRuntime& r) { r.FailCall("getSystemService", "java.lang.SecurityException: denied"); },
         "java.lang.SecurityException: denied"},
        {"the phone has no vibrator", [](AndroidRuntime& r) { r.SetVibratorPresent(false); },
         "getSystemService(\"vibrator\") returned null"},
    };
    for (const InitialiseFailure& c : cases) {
        SCOPED_TRACE(c.what);
        AndroidRuntime phone;
        InstallJavaRuntime(&phone);
        logs->Clear();
        c.arrange(phone);

        AndroidHapticWrapper wrapper;
        wrapper.Initialise();
        wrapper.RegisterPattern(tmpl::VibrationModule::LightPattern());
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], kInitialiseFailed);
        EXPECT_THAT(errors[1], HasSubstr(c.exception));
        EXPECT_FALSE(wrapper.HasVibrationService());
        EXPECT_EQ(wrapper.SdkVersion(), 0) << "the API level is not read after a failure";
        EXPECT_THAT(phone.CallsTo("SDK_INT"), IsEmpty());

        phone.ClearRecords();
        wrapper.Play(0.05f, 0.0f);
        wrapper.Play("light");
        EXPECT_THAT(phone.Calls(), IsEmpty());
        EXPECT_EQ(logs->Texts().size(), 2u);
        EXPECT_THAT(phone.OpenClassHandles(), IsEmpty());
        EXPECT_THAT(phone.OpenObjectHandles(), IsEmpty());
        InstallJavaRuntime(&runtime);
    }
}

TEST_F(AndroidHapticWrapperTest, AnUnreadableApiLevelLeavesTheVibratorOnThePlainCalls) {
    runtime.FailCall("SDK_INT", "java.lang.NoSuchFieldError: SDK_INT");
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();
    EXPECT_EQ(Errors(), (std::vector<std::string>{kInitialiseFailed, "java.lang.NoSuchFieldError: SDK_INT"}));
    ASSERT_TRUE(wrapper.HasVibrationService());
    EXPECT_EQ(wrapper.SdkVersion(), 0);

    wrapper.Play(0.08f, 0.4f);
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(Vibration{Vibration::Overload::Milliseconds, 80, {}, -1, {}}));
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
}

struct PlayFailure {
    std::string what;
    int32_t sdk;
    std::function<void(AndroidRuntime&)> arrange;
    std::function<void(AndroidHapticWrapper&)> play;
    std::string message;    // the first error line
    std::string exception;  // part of the second
};

TEST_F(AndroidHapticWrapperTest, AFailedPlayLogsItsMessageThenTheExceptionAndTheGameGoesOn) {
    const auto oneShot = [](AndroidHapticWrapper& w) { w.Play(0.05f, 0.0f); };
    const auto light = [](AndroidHapticWrapper& w) { w.Play("light"); };
    const auto failOnce = [](std::string member) {
        return [member](AndroidRuntime& r) { r.FailCall(member, "broken " + member, 1); };
    };
    const std::string patternFailed = "[Haptic]: Failed to play pattern with ID: light!";
    const std::vector<PlayFailure> cases = {
        {"one-shot effect", 34, failOnce("createOneShot"), oneShot, kPlayFailed, "broken createOneShot"},
        {"one-shot effect class", 34,
         [](AndroidRuntime& r) { r.FailClass(std::string(AndroidRuntime::kVibrationEffectClass), "no effects"); },
         oneShot, kPlayFailed, "no effects"},
        {"vibrate with a one-shot effect", 34, failOnce("vibrate"), oneShot, kPlayFailed, "broken vibrate"},
        {"vibrate by milliseconds", 25, failOnce("vibrate"), oneShot, kPlayFailed, "broken vibrate"},
        {"a one-shot shorter than a millisecond", 34, [](AndroidRuntime&) {},
         [](AndroidHapticWrapper& w) { w.Play(0.0005f, 1.0f); }, kPlayFailed, "IllegalArgumentException"},
        {"waveform effect", 34, failOnce("createWaveform"), light, patternFailed, "broken createWaveform"},
        {"vibrate with a waveform", 34, failOnce("vibrate"), light, patternFailed, "broken vibrate"},
        {"vibrate by pattern", 25, failOnce("vibrate"), light, patternFailed, "broken vibrate"},
    };
    for (const PlayFailure& c : cases) {
        SCOPED_TRACE(c.what);
        auto wrapper = Started(c.sdk);
        c.arrange(runtime);

        c.play(*wrapper);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_THAT(errors[1], HasSubstr(c.exception));
        EXPECT_THAT(runtime.Vibrations(), IsEmpty());
        EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
        EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2"));

        runtime.ClearFailures();
        wrapper->Play(0.05f, 0.0f);
        EXPECT_EQ(runtime.Vibrations().size(), 1u);
        EXPECT_EQ(logs->Texts().size(), 2u);
    }
}

TEST_F(AndroidHapticWrapperTest, TheVibrationModulesPresetsAndLightPatternReachTheVibrator) {
    AndroidHapticWrapper::Install();
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Medium);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Hard);
    tmpl::VibrationModule::PlayPattern("light");

    EXPECT_NE(dynamic_cast<AndroidHapticWrapper*>(&tmpl::VibrationModule::Wrapper()), nullptr);
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(Effect(VibrationEffectContent::OneShot(50, 1)),
                                                  Effect(VibrationEffectContent::OneShot(80, 102)),
                                                  Effect(VibrationEffectContent::OneShot(120, 153)),
                                                  Effect(VibrationEffectContent::Waveform({300}, {255}, -1))));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

}  // namespace
