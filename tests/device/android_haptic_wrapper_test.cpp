/*
 * Runs AndroidHapticWrapper against recorded Java runtimes and checks which calls reach the
 * vibrator, which errors are logged and which handles stay open. The wrapper works through the
 * installed runtime, so a phone must be installed and arranged before Initialise, which fetches
 * the vibrator service and then the API level. Later plays choose effects or plain calls by that
 * level. The parameterised fixture repeats its cases on two kinds of phone, while the second
 * fixture drives AndroidRuntime directly for failures in class lookups and field reads. Both put
 * the earlier runtime back at the end.
 */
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
#include "support/test_phone.h"

namespace {

using platform::javabridge::InstallJavaRuntime;
using platform::javabridge::JavaRuntime;
using platform::javabridge::kPlayerClassName;
using sim::AndroidRuntime;
using tmpl::HapticPattern;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kPlayer(kPlayerClassName);
const std::string kInitialiseFailed = "[Haptic]: Failed to initialise haptic module!";
const std::string kPlayFailed = "[Haptic]: Failed to play haptic!";
// The service lookup as the phone's call record spells it.
const std::string kGetVibrator = kPlayer + ".getSystemService(\"vibrator\")";

// {start 0, duration 0.1} at full intensity, then {start 0.3, duration 0.2} at half.
HapticPattern TwoBeats() { return HapticPattern{"two", {{1.0f, 0.0f, 0.0f, 0.1f}, {0.5f, 0.0f, 0.3f, 0.2f}}}; }

// The wrapper on both Javas: the stand-in Android runtime, and the Java stand-ins on a JVM behind
// the JNI back-end. Every case asserts on what the phone's Java side recorded.
// Public: the case tables below drive the fixture from lambdas.
class AndroidHapticWrapperTest : public EngineTest, public ::testing::WithParamInterface<PhoneKind> {
public:
    // The skip returns before a phone is made, and the test body then doesn't run.
    void SetUp() override {
        if (GetParam() == PhoneKind::Jvm && !JvmTestsRun()) GTEST_SKIP() << WhyNoJvmTests();
        NewPhone();
    }
    void TearDown() override { InstallJavaRuntime(previous); }

    // A phone as it is at start, installed for game code.
    void NewPhone() {
        // The old phone is destroyed before the next is made, so the fixture never holds two at
        // once.
        phone.reset();
        phone = TestPhone::Make(GetParam());
        JavaRuntime* before = InstallJavaRuntime(&phone->Java());
        // Tests that loop over cases call NewPhone again, and then the returned runtime belongs to
        // a phone already destroyed. The first call's result is therefore the one to restore, and
        // a separate flag is needed because that result may itself be null.
        if (!previousKept) previous = before;
        previousKept = true;
    }

    // A wrapper set up as the vibration module sets it up, on a phone of this API level. The
    // phone's records and the log start empty after it.
    std::unique_ptr<AndroidHapticWrapper> Started(int32_t sdk = AndroidRuntime::kDefaultSdkInt) {
        // Cleared first so that the error check below sees this set-up alone, even when a test
        // calls Started several times.
        logs->Clear();
        // Must come before Initialise, which is where the wrapper reads the API level.
        phone->SetSdkInt(sdk);
        auto wrapper = std::make_unique<AndroidHapticWrapper>();
        wrapper->Initialise();
        wrapper->RegisterPattern(tmpl::VibrationModule::LightPattern());
        // An ASSERT can't be used here, because it returns without a value and this function has a
        // result.
        EXPECT_THAT(Errors(), IsEmpty());
        // Set-up makes a service call of its own; without this it would show up in every test's
        // expected calls. The vibrator handle stays open, so tests count from 1.
        phone->ClearRecords();
        logs->Clear();
        return wrapper;
    }

    std::vector<std::string> Errors() const { return logs->Texts(engine::LogLevel::Error); }

    std::unique_ptr<TestPhone> phone;
    JavaRuntime* previous = nullptr;
    bool previousKept = false;
};

INSTANTIATE_TEST_SUITE_P(Java, AndroidHapticWrapperTest, ::testing::Values(PhoneKind::StandIn, PhoneKind::Jvm),
                         ::testing::PrintToStringParamName());

TEST_P(AndroidHapticWrapperTest, InitialiseFindsTheVibratorAndTheApiLevelAndKeepsOnlyTheService) {
    phone->SetSdkInt(30);
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();

    EXPECT_TRUE(wrapper.HasVibrationService());
    EXPECT_EQ(wrapper.SdkVersion(), 30);
    EXPECT_THAT(phone->Calls(), ElementsAre(kGetVibrator));
    EXPECT_EQ(phone->OpenHandles(), 1) << "only the vibrator service is kept";
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

// calls lists what was invoked on the Java side, and vibrations what the vibrator was given. With
// effects, one play takes two calls, one to create the effect and one to vibrate, but still gives
// one vibration.
struct ApiLevelCase {
    int32_t sdk;
    std::vector<std::string> calls;
    std::vector<std::string> vibrations;
    int classHandles;  // opened (and released) by the three plays
};

TEST_P(AndroidHapticWrapperTest, PlaysUseEffectsFromApi26AndThePlainCallsBefore) {
    const std::string vibrateEffect = "android.os.Vibrator.vibrate(android.os.VibrationEffect)";
    // 25 and 26 are the two sides of the switch. At 25 the one-shot passes just its 50 ms, so the
    // amplitude is lost, and the patterns use the off/on array. At 26 the same play carries
    // amplitude 1, and "two" becomes {100, 200, 200} with {255, 0, 128}: on, gap, on. A repeat of
    // -1 plays the pattern once.
    const std::vector<ApiLevelCase> cases = {
        {25,
         {"android.os.Vibrator.vibrate(long 50)", "android.os.Vibrator.vibrate(long[] {0, 300}, int -1)",
          "android.os.Vibrator.vibrate(long[] {0, 100, 200, 200}, int -1)"},
         {"vibrate(long 50)", "vibrate(long[] {0, 300}, int -1)", "vibrate(long[] {0, 100, 200, 200}, int -1)"},
         0},
        {26,
         {"android.os.VibrationEffect.createOneShot(long 50, int 1)", vibrateEffect,
          "android.os.VibrationEffect.createWaveform(long[] {300}, int[] {255}, int -1)", vibrateEffect,
          "android.os.VibrationEffect.createWaveform(long[] {100, 200, 200}, int[] {255, 0, 128}, int -1)",
          vibrateEffect},
         {"vibrate(oneShot(50 ms, amplitude 1))", "vibrate(waveform({300}, {255}, repeat -1))",
          "vibrate(waveform({100, 200, 200}, {255, 0, 128}, repeat -1))"},
         3},
    };
    for (const ApiLevelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "API " << c.sdk);
        auto wrapper = Started(c.sdk);
        wrapper->RegisterPattern(TwoBeats());
        // The phone counts handles it has ever issued, so the plays' share is a difference: one
        // lookup of the effect class for each of the three plays at 26, none at 25.
        const int handlesBefore = phone->ClassHandlesIssued();

        wrapper->Play(0.05f, 0.0f);
        wrapper->Play("light");
        wrapper->Play("two");

        EXPECT_EQ(phone->Calls(), c.calls);
        EXPECT_EQ(phone->Vibrations(), c.vibrations);
        EXPECT_EQ(phone->ClassHandlesIssued() - handlesBefore, c.classHandles);
        // The phone is shared by both passes, so this also shows that the first pass's wrapper
        // gave up its vibrator handle when it was destroyed; otherwise the second pass would count
        // 2.
        EXPECT_EQ(phone->OpenHandles(), 1) << "class handles and effects go after use";
        EXPECT_THAT(logs->Texts(), IsEmpty());
    }
}

TEST_P(AndroidHapticWrapperTest, TheFirstRegistrationOfAnIdIsKept) {
    auto wrapper = Started();
    // Started has already registered "light", so this one is dropped without a log. If it had
    // replaced the first, the play below would show 1000 ms at 128 instead of 300 at 255.
    wrapper->RegisterPattern(HapticPattern{"light", {{0.5f, 0.0f, 0.0f, 1.0f}}});
    wrapper->RegisterPattern(TwoBeats());
    wrapper->RegisterPattern(HapticPattern{"two", {{1.0f, 0.0f, 0.0f, 1.0f}}});

    wrapper->Play("light");
    wrapper->Play("two");

    EXPECT_EQ(wrapper->RegisteredPatterns().size(), 2u);
    EXPECT_THAT(phone->Vibrations(), ElementsAre("vibrate(waveform({300}, {255}, repeat -1))",
                                                 "vibrate(waveform({100, 200, 200}, {255, 0, 128}, repeat -1))"));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_P(AndroidHapticWrapperTest, AnUnregisteredIdPlaysNothingAndLogsNothing) {
    auto wrapper = Started();
    wrapper->Play("heavy");
    wrapper->Play("");
    // The id is looked up before Java is touched, so not even an effect is created.
    EXPECT_THAT(phone->Calls(), IsEmpty());
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

TEST_P(AndroidHapticWrapperTest, AnIdThatOnlySharesAHashIsNeitherRegisteredNorPlayedInsteadOfTheOther) {
    const std::string first = "pattern1232789";
    const std::string second = "pattern1429192";
    // Everything below relies on this collision. If the hash changes and the two ids no longer
    // share a value, the test must stop here, as it would prove nothing.
    ASSERT_EQ(AndroidHapticWrapper::PatternHash(first), AndroidHapticWrapper::PatternHash(second));
    auto wrapper = Started();
    wrapper->RegisterPattern(HapticPattern{first, {{1.0f, 0.0f, 0.0f, 0.25f}}});

    // The hash finds the first pattern, so it takes a comparison of the ids themselves to refuse
    // this play.
    wrapper->Play(second);
    EXPECT_THAT(phone->Calls(), IsEmpty()) << "an unregistered id, whatever its hash";

    wrapper->RegisterPattern(HapticPattern{second, {{1.0f, 0.0f, 0.0f, 0.5f}}});
    EXPECT_THAT(logs->Texts(engine::LogLevel::Warning),
                ElementsAre("[Haptic]: Pattern ID pattern1429192 has the same hash as pattern ID pattern1232789; "
                            "it is not registered."));
    // Still silent, as the second pattern was turned away. The single vibration of 250 ms comes
    // from the first; the second would have shown 500.
    wrapper->Play(second);
    wrapper->Play(first);
    EXPECT_THAT(phone->Vibrations(), ElementsAre("vibrate(waveform({250}, {255}, repeat -1))"));
}

// arrange breaks a fresh phone before Initialise runs, each time at a different point on the way
// to the vibrator.
struct InitialiseFailure {
    std::string what;
    std::function<void(TestPhone&)> arrange;
    std::string exception;  // part of the second error line
};

TEST_P(AndroidHapticWrapperTest, AVibratorThatCannotBeObtainedLogsOnePairAtInitialisationAndPlaysSilently) {
    const std::vector<InitialiseFailure> cases = {
        {"no activity yet", [](TestPhone& p) { p.SetActivityPresent(false); },
         "java.lang.NullPointerException: getSystemService called on a null object"},
        {"the service call throws",
         [](TestPhone& p) { p.FailCall("getSystemService", "java.lang.SecurityException", "denied", -1); },
         "java.lang.SecurityException: denied"},
        {"the phone has no vibrator", [](TestPhone& p) { p.SetVibratorPresent(false); },
         "getSystemService(\"vibrator\") returned null"},
    };
    for (const InitialiseFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // Arranged faults stay with the phone, so each case needs a new one.
        NewPhone();
        logs->Clear();
        c.arrange(*phone);

        AndroidHapticWrapper wrapper;
        wrapper.Initialise();
        // Registering needs no vibrator and must add no error: the log is read after it and still
        // holds exactly the pair from Initialise.
        wrapper.RegisterPattern(tmpl::VibrationModule::LightPattern());
        const std::vector<std::string> errors = Errors();
        // An ASSERT, since the lines below index both entries.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], kInitialiseFailed);
        EXPECT_THAT(errors[1], HasSubstr(c.exception));
        EXPECT_FALSE(wrapper.HasVibrationService());
        EXPECT_EQ(wrapper.SdkVersion(), 0) << "the API level is not read after a failure";

        phone->ClearRecords();
        wrapper.Play(0.05f, 0.0f);
        wrapper.Play("light");
        EXPECT_THAT(phone->Calls(), IsEmpty());
        // The log wasn't cleared after Initialise, so a count that stays at 2 means neither play
        // logged anything.
        EXPECT_EQ(logs->Texts().size(), 2u);
        // No vibrator was obtained, and whatever was opened on the way there has been released.
        EXPECT_EQ(phone->OpenHandles(), 0);
    }
}

// sdk selects the path under test: 34 goes through effects and 25 through the plain calls. arrange
// runs after set-up, so the fault hits the play and not Initialise.
struct PlayFailure {
    std::string what;
    int32_t sdk;
    std::function<void(TestPhone&)> arrange;
    std::function<void(AndroidHapticWrapper&)> play;
    std::string message;    // the first error line
    std::string exception;  // part of the second
};

TEST_P(AndroidHapticWrapperTest, AFailedPlayLogsItsMessageThenTheExceptionAndTheGameGoesOn) {
    const auto oneShot = [](AndroidHapticWrapper& w) { w.Play(0.05f, 0.0f); };
    const auto light = [](AndroidHapticWrapper& w) { w.Play("light"); };
    // The returned lambda outlives this call, so it captures method by value.
    const auto failOnce = [](std::string method) {
        return [method](TestPhone& p) { p.FailCall(method, "java.lang.IllegalStateException", "broken " + method, 1); };
    };
    const auto broken = [](const std::string& method) { return "java.lang.IllegalStateException: broken " + method; };
    const std::string patternFailed = "[Haptic]: Failed to play pattern with ID: light!";
    // The sub-millisecond case needs no arranged fault: 0.0005 s is 0.5 ms, cut to 0, and
    // createOneShot itself refuses a timing of 0. An id's failure message names the id, whichever
    // step failed.
    const std::vector<PlayFailure> cases = {
        {"one-shot effect", 34, failOnce("createOneShot"), oneShot, kPlayFailed, broken("createOneShot")},
        {"vibrate with a one-shot effect", 34, failOnce("vibrate"), oneShot, kPlayFailed, broken("vibrate")},
        {"vibrate by milliseconds", 25, failOnce("vibrate"), oneShot, kPlayFailed, broken("vibrate")},
        {"a one-shot shorter than a millisecond", 34, [](TestPhone&) {},
         [](AndroidHapticWrapper& w) { w.Play(0.0005f, 1.0f); }, kPlayFailed,
         "java.lang.IllegalArgumentException: timing must be positive (0)"},
        {"waveform effect", 34, failOnce("createWaveform"), light, patternFailed, broken("createWaveform")},
        {"vibrate with a waveform", 34, failOnce("vibrate"), light, patternFailed, broken("vibrate")},
        {"vibrate by pattern", 25, failOnce("vibrate"), light, patternFailed, broken("vibrate")},
    };
    for (const PlayFailure& c : cases) {
        SCOPED_TRACE(c.what);
        auto wrapper = Started(c.sdk);
        c.arrange(*phone);

        c.play(*wrapper);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_THAT(errors[1], HasSubstr(c.exception));
        EXPECT_THAT(phone->Vibrations(), IsEmpty());
        // The throwing call is the last one recorded, so a failed createOneShot or createWaveform
        // is not followed by a vibrate.
        EXPECT_THAT(phone->Calls().back(), HasSubstr(" -> threw"));
        // The effect and its class handle must be released on the throwing path too, leaving the
        // vibrator service.
        EXPECT_EQ(phone->OpenHandles(), 1);

        // The same phone serves the next case, so a leftover fault would leak into it as well as
        // into the play below.
        phone->ClearFailures();
        wrapper->Play(0.05f, 0.0f);
        EXPECT_EQ(phone->Vibrations().size(), 1u) << "the runtime is usable after the exception";
        EXPECT_EQ(logs->Texts().size(), 2u);
    }
}

TEST_P(AndroidHapticWrapperTest, TheVibrationModulesPresetsAndLightPatternReachTheVibrator) {
    // From here the module's static calls go to the installed wrapper. The test never holds that
    // wrapper itself, so the dynamic_cast below checks its type.
    AndroidHapticWrapper::Install();
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Light);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Medium);
    tmpl::VibrationModule::Play(tmpl::HapticPreset::Hard);
    tmpl::VibrationModule::PlayPattern("light");

    EXPECT_NE(dynamic_cast<AndroidHapticWrapper*>(&tmpl::VibrationModule::Wrapper()), nullptr);
    EXPECT_THAT(phone->Vibrations(),
                ElementsAre("vibrate(oneShot(50 ms, amplitude 1))", "vibrate(oneShot(80 ms, amplitude 102))",
                            "vibrate(oneShot(120 ms, amplitude 153))", "vibrate(waveform({300}, {255}, repeat -1))"));
    EXPECT_THAT(logs->Texts(), IsEmpty());
}

// What only the stand-in Android runtime can do: fail a class lookup or a field read, and show
// every handle it gave out.
class AndroidHapticWrapperOnStandInTest : public EngineTest {
protected:
    AndroidHapticWrapperOnStandInTest() : previous(InstallJavaRuntime(&runtime)) {}
    // The destructor body runs before the members are destroyed, so the runtime is uninstalled
    // while it still exists.
    ~AndroidHapticWrapperOnStandInTest() override { InstallJavaRuntime(previous); }

    std::vector<std::string> Errors() const { return logs->Texts(engine::LogLevel::Error); }

    // Must stay declared above previous. Members are built in declaration order, and previous's
    // initialiser installs this runtime, which has to be complete by then.
    AndroidRuntime runtime;
    JavaRuntime* previous;
};

TEST_F(AndroidHapticWrapperOnStandInTest, InitialiseReadsTheActivityAndTheApiLevelAndReleasesEachClass) {
    runtime.SetSdkInt(30);
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();

    // The order matters: the service is asked of the activity, and the API level is read last, so
    // an earlier failure leaves it at 0.
    EXPECT_THAT(runtime.CallLog(), ElementsAre(kPlayer + ".currentActivity", kGetVibrator,
                                               "android.os.Build$VERSION.SDK_INT"));
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
    // The activity's handle is released once the service has been fetched.
    EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2"));
}

TEST_F(AndroidHapticWrapperOnStandInTest, AMissingPlayerClassOrUnreadableActivityLeavesNoService) {
    const std::vector<std::pair<std::function<void(AndroidRuntime&)>, std::string>> cases = {
        {[](AndroidRuntime& r) { r.FailClass(kPlayer, "no player class"); }, "no player class"},
        {[](AndroidRuntime& r) { r.FailCall("currentActivity", "java.lang.IllegalStateException: not attached"); },
         "java.lang.IllegalStateException: not attached"},
    };
    for (const auto& [arrange, exception] : cases) {
        SCOPED_TRACE(exception);
        // A runtime for this case alone, so that one case's fault can't reach the next.
        AndroidRuntime phone;
        InstallJavaRuntime(&phone);
        logs->Clear();
        arrange(phone);

        AndroidHapticWrapper wrapper;
        wrapper.Initialise();
        EXPECT_THAT(Errors(), ElementsAre(kInitialiseFailed, exception));
        EXPECT_FALSE(wrapper.HasVibrationService());
        // Initialise stops at the first failure and doesn't go on to the API level.
        EXPECT_THAT(phone.CallsTo("SDK_INT"), IsEmpty());
        EXPECT_THAT(phone.OpenClassHandles(), IsEmpty());
        // The case's runtime is about to go out of scope, so the fixture's is installed again
        // first.
        InstallJavaRuntime(&runtime);
    }
}

TEST_F(AndroidHapticWrapperOnStandInTest, AnUnreadableApiLevelLeavesTheVibratorOnThePlainCalls) {
    runtime.FailCall("SDK_INT", "java.lang.NoSuchFieldError: SDK_INT");
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();
    // The message is the same as for a missing vibrator, yet here the service was already fetched
    // and is kept.
    EXPECT_EQ(Errors(), (std::vector<std::string>{kInitialiseFailed, "java.lang.NoSuchFieldError: SDK_INT"}));
    ASSERT_TRUE(wrapper.HasVibrationService());
    EXPECT_EQ(wrapper.SdkVersion(), 0);

    wrapper.Play(0.08f, 0.4f);
    // An API level of 0 is below 26, so the play falls to the plain call: 0.08 s becomes 80 ms and
    // the intensity of 0.4 is not passed on.
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(sim::Vibration{sim::Vibration::Overload::Milliseconds, 80, {}, -1, {}}));
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
}

TEST_F(AndroidHapticWrapperOnStandInTest, AMissingEffectClassFailsThePlayAndTheNextOneStillRuns) {
    AndroidHapticWrapper wrapper;
    wrapper.Initialise();
    // Set after Initialise, which shows that the effect class is looked up at play time.
    runtime.FailClass(std::string(AndroidRuntime::kVibrationEffectClass), "no effects");

    wrapper.Play(0.05f, 0.0f);
    EXPECT_THAT(Errors(), ElementsAre(kPlayFailed, "no effects"));
    runtime.ClearFailures();
    wrapper.Play(0.05f, 0.0f);
    // The failed lookup isn't remembered: the next play looks the class up again and succeeds.
    EXPECT_EQ(runtime.Vibrations().size(), 1u);
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
}

}  // namespace
