// The two stand-ins of a phone, the C++ stand-in Android runtime and the Java stand-in classes on
// a JVM behind the JNI back-end, take the same calls through the bridge and accept, record and
// refuse them alike. The simulator's traces are the same on both because of it.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/java/java_runtime.h"
#include "support/test_phone.h"

namespace {

using platform::javabridge::JavaArg;
using platform::javabridge::JavaClass;
using platform::javabridge::JavaException;
using platform::javabridge::JavaObject;
using platform::javabridge::JavaRuntime;
using platform::javabridge::kPlayerClassName;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view kEffect = "android.os.VibrationEffect";
const std::string kPlayer(kPlayerClassName);

// Public: the case tables below drive the fixture from lambdas.
class StandInsTest : public ::testing::TestWithParam<PhoneKind> {
public:
    // GTEST_SKIP returns from SetUp, so on a machine without a JVM the phone stays null.
    // GoogleTest then leaves the test body out, which is why the helpers below can use the phone
    // without a check.
    void SetUp() override {
        if (GetParam() == PhoneKind::Jvm && !JvmTestsRun()) GTEST_SKIP() << WhyNoJvmTests();
        phone = TestPhone::Make(GetParam());
    }

    JavaRuntime& Java() { return phone->Java(); }
    // Looks the field up afresh on each call, so a later SetActivityPresent takes effect at once.
    // The class handle closes on return and the caller owns only the object handle, which matters
    // to the OpenHandles counts below.
    JavaObject Activity() {
        JavaClass player = Java().FindClass(kPlayerClassName);
        return Java().GetStaticObjectField(player, "currentActivity");
    }
    // The activity is a temporary that lives until the call has returned. Without an activity the
    // call goes out on a null object and throws NullPointerException, whereas a phone without a
    // vibrator gives back a null object.
    JavaObject Vibrator() {
        return Java().CallObjectMethod(Activity(), "getSystemService", {JavaArg::String("vibrator")});
    }
    int32_t SdkInt() {
        JavaClass version = Java().FindClass("android.os.Build$VERSION");
        return Java().GetStaticIntField(version, "SDK_INT");
    }
    // The JavaArg kinds choose the Java overload, so the milliseconds have to go as a long: the
    // bridge finds no createOneShot(int, int).
    JavaObject OneShot(int64_t milliseconds, int32_t amplitude) {
        JavaClass effect = Java().FindClass(kEffect);
        return Java().CallStaticObjectMethod(effect, "createOneShot", {JavaArg::Long(milliseconds), JavaArg::Int(amplitude)});
    }
    // The spans own nothing, so the caller's arrays must outlive the call. Timings and amplitudes
    // pair up by index, and repeat is an index into the timings, with -1 for playing once.
    JavaObject Waveform(std::span<const int64_t> timings, std::span<const int32_t> amplitudes, int32_t repeat) {
        JavaClass effect = Java().FindClass(kEffect);
        return Java().CallStaticObjectMethod(
            effect, "createWaveform", {JavaArg::LongArray(timings), JavaArg::IntArray(amplitudes), JavaArg::Int(repeat)});
    }

    std::unique_ptr<TestPhone> phone;
};

INSTANTIATE_TEST_SUITE_P(Java, StandInsTest, ::testing::Values(PhoneKind::StandIn, PhoneKind::Jvm),
                         ::testing::PrintToStringParamName());

TEST_P(StandInsTest, RecordEachVibrateOverloadWithItsArguments) {
    JavaObject vibrator = Vibrator();
    const std::array<int64_t, 3> timings{100, 200, 200};
    const std::array<int32_t, 3> amplitudes{255, 0, 1};
    {
        // The effects live in an inner scope so that their handles are closed before the count at
        // the end of the test, though the phone must still describe them afterwards.
        JavaObject oneShot = OneShot(50, 1);
        Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(oneShot)});
        JavaObject waveform = Waveform(timings, amplitudes, -1);
        Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(waveform)});
    }
    Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(80)});
    Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::LongArray(timings), JavaArg::Int(-1)});

    // These texts show what was played, with the contents of each effect spelled out, so the phone
    // has to keep the values an effect was created with.
    EXPECT_THAT(phone->Vibrations(),
                ElementsAre("vibrate(oneShot(50 ms, amplitude 1))", "vibrate(waveform({100, 200, 200}, {255, 0, 1}, repeat -1))",
                            "vibrate(long 80)", "vibrate(long[] {100, 200, 200}, int -1)"));
    // The call log names an effect argument by its class alone and puts the values in the create
    // call before it. Class lookups and static field reads leave no entry: getSystemService comes
    // first although Vibrator() read currentActivity before it.
    EXPECT_THAT(phone->Calls(),
                ElementsAre(kPlayer + ".getSystemService(\"vibrator\")",
                            "android.os.VibrationEffect.createOneShot(long 50, int 1)",
                            "android.os.Vibrator.vibrate(android.os.VibrationEffect)",
                            "android.os.VibrationEffect.createWaveform(long[] {100, 200, 200}, int[] {255, 0, 1}, int -1)",
                            "android.os.Vibrator.vibrate(android.os.VibrationEffect)", "android.os.Vibrator.vibrate(long 80)",
                            "android.os.Vibrator.vibrate(long[] {100, 200, 200}, int -1)"));
    // The one handle left is the vibrator held by this test. Both effects and the helpers' classes
    // and activity have been released.
    EXPECT_EQ(phone->OpenHandles(), 1);
}

TEST_P(StandInsTest, ReportTheApiLevelTheyAreToldAndNullForWhatThePhoneLacks) {
    // 34 is the level a new phone reports before SetSdkInt is called. The loop then checks that a
    // changed level is seen by the next read and not cached.
    EXPECT_EQ(SdkInt(), 34);
    for (int32_t level : {21, 25, 26, 33}) {
        phone->SetSdkInt(level);
        EXPECT_EQ(SdkInt(), level);
    }
    EXPECT_FALSE(Java().CallObjectMethod(Activity(), "getSystemService", {JavaArg::String("location")}));
    // The vibrator goes before the activity because Vibrator() needs an activity to ask. In the
    // other order the call would throw instead of returning null.
    phone->SetVibratorPresent(false);
    EXPECT_FALSE(Vibrator());
    phone->SetActivityPresent(false);
    EXPECT_FALSE(Activity());
    EXPECT_EQ(phone->OpenHandles(), 0);
}

// One call that has to fail. It is given the fixture as an argument, so it makes its handles
// inside the call and they are released as the exception unwinds.
struct Refusal {
    std::string what;
    std::function<void(StandInsTest&)> call;
    std::string javaClass;
    std::string message;  // the exception's message, or a part of it
};

// Makes the call, expects the Java exception the case names with a message the matcher
// accepts, and no local handle left open afterwards.
void ExpectRefused(StandInsTest& t, const Refusal& c, const ::testing::Matcher<const std::string&>& message) {
    try {
        c.call(t);
        // A non-fatal failure, so a call that wrongly succeeds still gets its handles checked and
        // the remaining cases still run.
        ADD_FAILURE() << "expected a JavaException";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.JavaClassName(), c.javaClass);
        EXPECT_THAT(e.JavaMessage(), message);
    }
    // Checked after the catch, when unwinding has closed the handles the call held. The count
    // covers the whole phone, so a test using this function must not hold a Java object of its
    // own.
    EXPECT_EQ(t.phone->OpenHandles(), 0);
}

TEST_P(StandInsTest, RefuseWhatAPhoneRefusesAlike) {
    const std::array<int64_t, 2> twoTimings{100, 200};
    // Neither value is negative, so this pair gets past the sign check and fails for having no
    // positive timing. The next pair has a positive 100, so the -1 alone is at fault.
    const std::array<int64_t, 2> zeroTimings{0, 0};
    const std::array<int64_t, 2> negativeTiming{100, -1};
    const std::array<int32_t, 2> twoAmplitudes{255, 0};
    const std::array<int32_t, 1> oneAmplitude{255};
    const std::array<int32_t, 2> tooLoud{256, 0};
    const std::string illegal = "java.lang.IllegalArgumentException";
    // The values sit just outside the limits: 256 is one above the loudest amplitude, and repeat 2
    // is one past the last index of two timings. Amplitude 0 is refused for a one-shot, yet a
    // waveform may contain it as a pause, as in {255, 0, 1} above.
    const std::vector<Refusal> cases = {
        {"one-shot of 0 ms", [](StandInsTest& t) { t.OneShot(0, 1); }, illegal, "timing must be positive (0)"},
        {"one-shot at amplitude 0", [](StandInsTest& t) { t.OneShot(50, 0); }, illegal, "amplitude"},
        {"one-shot at amplitude 256", [](StandInsTest& t) { t.OneShot(50, 256); }, illegal, "amplitude"},
        {"waveform of unequal lengths", [&](StandInsTest& t) { t.Waveform(twoTimings, oneAmplitude, -1); }, illegal,
         "equal length (2 and 1)"},
        {"waveform of zero timings", [&](StandInsTest& t) { t.Waveform(zeroTimings, twoAmplitudes, -1); }, illegal,
         "at least one timing must be positive"},
        {"waveform with a negative timing", [&](StandInsTest& t) { t.Waveform(negativeTiming, twoAmplitudes, -1); },
         illegal, "non-negative"},
        {"waveform at amplitude 256", [&](StandInsTest& t) { t.Waveform(twoTimings, tooLoud, -1); }, illegal,
         "amplitudes must be"},
        {"waveform repeating past its end", [&](StandInsTest& t) { t.Waveform(twoTimings, twoAmplitudes, 2); }, illegal,
         "repeat index out of range (2)"},
        {"pattern repeating past its end", [&](StandInsTest& t) {
             JavaObject vibrator = t.Vibrator();
             t.Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::LongArray(twoTimings), JavaArg::Int(2)});
         }, "java.lang.ArrayIndexOutOfBoundsException", "repeat 2"},
        {"vibrate with a null effect", [](StandInsTest& t) {
             JavaObject vibrator = t.Vibrator();
             // A null object still matches the vibrate overload that takes an effect, so the
             // refusal comes from the method itself as a NullPointerException and not from the
             // lookup as a NoSuchMethodError.
             t.Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(JavaObject())});
         }, "java.lang.NullPointerException", "vibrate with a null effect"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(*this, c, HasSubstr(c.message));
        // A refused call is logged too, with this ending, while nothing reaches the list of
        // vibrations checked after the loop.
        EXPECT_THAT(phone->Calls().back(), EndsWith(" -> threw"));
    }
    EXPECT_THAT(phone->Vibrations(), IsEmpty());
}

TEST_P(StandInsTest, NameWhatIsMissingOrDoesNotFitAlike) {
    const std::string noMethod = "java.lang.NoSuchMethodError";
    const std::string noField = "java.lang.NoSuchFieldError";
    // Here the lookup fails before a Java method runs, except in the first and last cases. Field
    // type, argument types and return kind are all part of the lookup, so a member that exists
    // under the same name is still reported as missing.
    const std::vector<Refusal> cases = {
        {"unknown class", [](StandInsTest& t) { t.Java().FindClass("android.os.Nothing"); },
         "java.lang.ClassNotFoundException", "android.os.Nothing"},
        {"unknown static field", [](StandInsTest& t) {
             JavaClass version = t.Java().FindClass("android.os.Build$VERSION");
             t.Java().GetStaticIntField(version, "RELEASE_LEVEL");
         }, noField, "no static int field RELEASE_LEVEL in android.os.Build$VERSION"},
        {"int field read as object", [](StandInsTest& t) {
             JavaClass version = t.Java().FindClass("android.os.Build$VERSION");
             t.Java().GetStaticObjectField(version, "SDK_INT");
         }, noField, "no static object field SDK_INT in android.os.Build$VERSION"},
        {"object field read as int", [](StandInsTest& t) {
             JavaClass player = t.Java().FindClass(kPlayerClassName);
             t.Java().GetStaticIntField(player, "currentActivity");
         }, noField, "no static int field currentActivity in " + kPlayer},
        {"unknown static method", [](StandInsTest& t) {
             JavaClass effect = t.Java().FindClass(kEffect);
             t.Java().CallStaticObjectMethod(effect, "createPredefined", {JavaArg::Int(0)});
         }, noMethod, "no static method createPredefined(int) returning an object in android.os.VibrationEffect"},
        {"an int where the method takes a long", [](StandInsTest& t) {
             JavaClass effect = t.Java().FindClass(kEffect);
             // Java source would widen an int to a long here. The bridge matches the argument
             // types exactly and does not.
             t.Java().CallStaticObjectMethod(effect, "createOneShot", {JavaArg::Int(50), JavaArg::Int(1)});
         }, noMethod, "no static method createOneShot(int, int) returning an object in android.os.VibrationEffect"},
        {"vibrate with an int", [](StandInsTest& t) {
             t.Java().CallVoidMethod(t.Vibrator(), "vibrate", {JavaArg::Int(50)});
         }, noMethod, "no void method vibrate(int) in android.os.Vibrator"},
        {"vibrate with an object that is no effect", [](StandInsTest& t) {
             JavaObject vibrator = t.Vibrator();
             // The message names the class of the object passed, so the lookup goes by what the
             // object is and not by a general object type.
             t.Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(vibrator)});
         }, noMethod, "no void method vibrate(android.os.Vibrator) in android.os.Vibrator"},
        {"a void method called for an object", [](StandInsTest& t) {
             t.Java().CallObjectMethod(t.Vibrator(), "vibrate", {JavaArg::Long(50)});
         }, noMethod, "no method vibrate(long) returning an object in android.os.Vibrator"},
        {"an object method called as void", [](StandInsTest& t) {
             t.Java().CallVoidMethod(t.Activity(), "getSystemService", {JavaArg::String("vibrator")});
         }, noMethod, "no void method getSystemService(java.lang.String) in " + kPlayer},
        {"vibrate on the activity", [](StandInsTest& t) {
             t.Java().CallVoidMethod(t.Activity(), "vibrate", {JavaArg::Long(50)});
         }, noMethod, "no void method vibrate(long) in " + kPlayer},
        {"a method on no activity", [](StandInsTest& t) {
             // Keep this case last. All cases share one phone and nothing puts the activity back,
             // so a later case that asks for the vibrator would fail for the wrong reason.
             t.phone->SetActivityPresent(false);
             t.Vibrator();
         }, "java.lang.NullPointerException", "getSystemService called on a null object"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole message is compared, not a part of it as in the test above, so both phones
        // must word these errors identically.
        ExpectRefused(*this, c, ::testing::Eq(c.message));
    }
    EXPECT_THAT(phone->Vibrations(), IsEmpty());
}

}  // namespace
