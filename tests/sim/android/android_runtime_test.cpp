/*
 * Exercises a simulated Java runtime that offers the Android classes needed for vibration and
 * records calls, handles and vibrations. The fixture's helpers follow a caller's path: player
 * class, current activity, vibrator service, then an effect passed to vibrate. Handles release
 * their reference when they go out of scope, and many tests end by checking that none is left
 * open. Failures can be requested by member or by class and surface as a JavaException. The last
 * tests cover handles that outlive their runtime and the installing of a current one.
 */
#include "sim/android/android_runtime.h"

#include <array>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using platform::javabridge::CurrentJavaRuntime;
using platform::javabridge::InstallJavaRuntime;
using platform::javabridge::JavaArg;
using platform::javabridge::JavaClass;
using platform::javabridge::JavaException;
using platform::javabridge::JavaObject;
using platform::javabridge::kPlayerClassName;
using sim::AndroidRuntime;
using sim::Vibration;
using sim::VibrationEffectContent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view kEffect = AndroidRuntime::kVibrationEffectClass;

// The message of the JavaException the action throws; fails the test when it does not throw.
std::string ThrownMessage(const std::function<void()>& action) {
    // Only JavaException is caught; an exception of another type passes through and fails the test
    // in the framework.
    try {
        action();
    } catch (const JavaException& e) {
        return e.what();
    }
    // ADD_FAILURE does not stop the test, so an empty message is returned and the caller's own
    // comparison still runs.
    ADD_FAILURE() << "expected a JavaException";
    return {};
}

// Public: the case tables below drive the fixture from lambdas.
class AndroidRuntimeTest : public ::testing::Test {
public:
    // The class handle is released on return, while the handle to the activity passes to the
    // caller.
    JavaObject Activity() {
        JavaClass player = runtime.FindClass(kPlayerClassName);
        return runtime.GetStaticObjectField(player, "currentActivity");
    }
    JavaObject Vibrator() {
        JavaObject activity = Activity();
        return runtime.CallObjectMethod(activity, "getSystemService", {JavaArg::String("vibrator")});
    }
    int32_t SdkInt() {
        JavaClass version = runtime.FindClass(AndroidRuntime::kBuildVersionClass);
        return runtime.GetStaticIntField(version, "SDK_INT");
    }
    JavaObject OneShot(int64_t milliseconds, int32_t amplitude) {
        JavaClass effect = runtime.FindClass(kEffect);
        return runtime.CallStaticObjectMethod(effect, "createOneShot",
                                              {JavaArg::Long(milliseconds), JavaArg::Int(amplitude)});
    }
    JavaObject Waveform(std::span<const int64_t> timings, std::span<const int32_t> amplitudes, int32_t repeat) {
        JavaClass effect = runtime.FindClass(kEffect);
        return runtime.CallStaticObjectMethod(
            effect, "createWaveform",
            {JavaArg::LongArray(timings), JavaArg::IntArray(amplitudes), JavaArg::Int(repeat)});
    }

    // Each test gets a runtime of its own, so object numbers such as @2 start afresh and can be
    // written into expected logs.
    AndroidRuntime runtime;
};

TEST_F(AndroidRuntimeTest, TheCurrentActivityGivesTheVibratorAndEveryClassHandleGoesBack) {
    JavaObject vibrator = Vibrator();
    ASSERT_TRUE(vibrator);

    EXPECT_THAT(runtime.CallLog(),
                ElementsAre(std::string(kPlayerClassName) + ".currentActivity",
                            std::string(kPlayerClassName) + ".getSystemService(\"vibrator\")"));
    // The order follows the scopes: the class handle goes when Activity() returns, and the
    // activity's goes when Vibrator() returns, after the vibrator has been acquired.
    EXPECT_THAT(runtime.HandleLog(),
                ElementsAre("acquire class " + std::string(kPlayerClassName),
                            "acquire object " + std::string(kPlayerClassName) + "@1",
                            "release class " + std::string(kPlayerClassName),
                            "acquire object android.os.Vibrator@2",
                            "release object " + std::string(kPlayerClassName) + "@1"));
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
    // Only the handle this test still holds is open, until the Reset below.
    EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2"));

    vibrator.Reset();
    EXPECT_THAT(runtime.OpenObjectHandles(), IsEmpty());
    EXPECT_EQ(runtime.ClassHandlesAcquired(), 1);
    EXPECT_EQ(runtime.ClassHandlesReleased(), 1);
}

TEST_F(AndroidRuntimeTest, SdkIntReadsWhatTheTestSet) {
    EXPECT_EQ(SdkInt(), AndroidRuntime::kDefaultSdkInt);
    for (int32_t level : {21, 25, 26, 34}) {
        runtime.SetSdkInt(level);
        EXPECT_EQ(SdkInt(), level);
    }
    // One read at the default level and four in the loop.
    EXPECT_EQ(runtime.CallsTo("SDK_INT").size(), 5u);
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
}

TEST_F(AndroidRuntimeTest, RecordsEachVibrateOverloadWithItsArguments) {
    JavaObject vibrator = Vibrator();
    const std::array<int64_t, 3> timings{100, 200, 200};
    const std::array<int32_t, 3> amplitudes{255, 0, 1};
    {
        // The effects' handles go before the vibrator is read back: content must outlive them.
        JavaObject oneShot = OneShot(50, 1);
        runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(oneShot)});
        // As in Android's own API, a repeat index of -1 means that the pattern plays once.
        JavaObject waveform = Waveform(timings, amplitudes, -1);
        runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(waveform)});
    }
    runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(80)});
    runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::LongArray(timings), JavaArg::Int(-1)});

    // Each overload fills its own fields: Milliseconds the second, Pattern the third and fourth,
    // Effect the last. A waveform's repeat index is part of the effect's content.
    Vibration oneShot{Vibration::Overload::Effect, 0, {}, -1, VibrationEffectContent::OneShot(50, 1)};
    Vibration waveform{Vibration::Overload::Effect, 0, {}, -1,
                       VibrationEffectContent::Waveform({100, 200, 200}, {255, 0, 1}, -1)};
    Vibration milliseconds{Vibration::Overload::Milliseconds, 80, {}, -1, {}};
    Vibration pattern{Vibration::Overload::Pattern, 0, {100, 200, 200}, -1, {}};
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(oneShot, waveform, milliseconds, pattern));

    std::vector<std::string> vibrateCalls;
    for (const sim::JavaCall& call : runtime.CallsTo("vibrate")) vibrateCalls.push_back(call.ToString());
    // The activity is @1 and the vibrator @2, so the two effects are @3 and @4. Other arguments
    // are written with their Java type, which tells the overloads apart.
    EXPECT_THAT(vibrateCalls, ElementsAre("android.os.Vibrator.vibrate(android.os.VibrationEffect@3)",
                                          "android.os.Vibrator.vibrate(android.os.VibrationEffect@4)",
                                          "android.os.Vibrator.vibrate(long 80)",
                                          "android.os.Vibrator.vibrate(long[] {100, 200, 200}, int -1)"));
    EXPECT_EQ(runtime.CallsTo("createWaveform").at(0).ToString(),
              "android.os.VibrationEffect.createWaveform(long[] {100, 200, 200}, int[] {255, 0, 1}, int -1)");
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
    EXPECT_THAT(runtime.OpenObjectHandles(), ElementsAre("android.os.Vibrator@2"));
}

// Names the Java member that is made to fail and the fixture call that leads to it.
struct RequestedFailure {
    std::string member;
    std::function<void(AndroidRuntimeTest&)> call;
};

TEST_F(AndroidRuntimeTest, AnyCallFailsOnRequestWithItsMessageAndLeavesNoHandle) {
    // The createWaveform case captures these arrays by reference, so they must live as long as the
    // table is in use.
    const std::array<int64_t, 1> timings{300};
    const std::array<int32_t, 1> amplitudes{255};
    const std::vector<RequestedFailure> cases = {
        {"currentActivity", [](AndroidRuntimeTest& t) { t.Activity(); }},
        {"getSystemService", [](AndroidRuntimeTest& t) { t.Vibrator(); }},
        {"SDK_INT", [](AndroidRuntimeTest& t) { t.SdkInt(); }},
        {"createOneShot", [](AndroidRuntimeTest& t) { t.OneShot(50, 1); }},
        {"createWaveform", [&](AndroidRuntimeTest& t) { t.Waveform(timings, amplitudes, -1); }},
        {"vibrate", [](AndroidRuntimeTest& t) {
             JavaObject vibrator = t.Vibrator();
             t.runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(50)});
         }},
    };
    for (const RequestedFailure& c : cases) {
        SCOPED_TRACE(c.member);
        AndroidRuntimeTest& t = *this;
        // The successful call at the end of the previous case leaves records behind, which would
        // spoil the counts and the empty vibration list expected here.
        runtime.ClearRecords();
        runtime.FailCall(c.member, "broken " + c.member);

        EXPECT_EQ(ThrownMessage([&] { c.call(t); }), "broken " + c.member);
        // Stops the test when nothing was recorded, because the next line reads the first entry.
        ASSERT_EQ(runtime.CallsTo(c.member).size(), 1u);
        EXPECT_TRUE(runtime.CallsTo(c.member)[0].failed);
        // The exception ends the chain of calls, so the failing one is the last in the log.
        EXPECT_THAT(runtime.CallLog().back(), HasSubstr(" -> threw"));
        EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
        // Unwinding must release what was acquired before the failure; in the vibrate case that is
        // both the activity and the vibrator.
        EXPECT_THAT(runtime.OpenObjectHandles(), IsEmpty());
        EXPECT_THAT(runtime.Vibrations(), IsEmpty());

        runtime.ClearFailures();
        // The same call now succeeds, which shows that the request alone caused the failure.
        EXPECT_NO_THROW(c.call(t));
    }
}

TEST_F(AndroidRuntimeTest, ARequestedFailureWithoutMessageNamesTheMemberAndCanBeLimited) {
    // With no message and a limit of one, the first call throws a text that names the member and
    // the second goes through.
    runtime.FailCall("getSystemService", {}, 1);
    EXPECT_THAT(ThrownMessage([&] { Vibrator(); }), HasSubstr("getSystemService"));
    EXPECT_TRUE(Vibrator());

    // Here the class lookup itself fails, before any field is read, and the handle counts must
    // still balance.
    runtime.FailClass(std::string(AndroidRuntime::kBuildVersionClass));
    EXPECT_THAT(ThrownMessage([&] { SdkInt(); }), HasSubstr("android.os.Build$VERSION"));
    EXPECT_EQ(runtime.ClassHandlesAcquired(), runtime.ClassHandlesReleased());
}

// What it accepts and refuses alike with the Java stand-ins on a JVM: stand_ins_test.cpp.

TEST_F(AndroidRuntimeTest, MissingActivityOrVibratorReadsAsNull) {
    // An unknown service name gives an empty handle rather than an exception.
    EXPECT_FALSE(runtime.CallObjectMethod(Activity(), "getSystemService", {JavaArg::String("location")}));

    runtime.SetVibratorPresent(false);
    EXPECT_FALSE(Vibrator());

    runtime.SetActivityPresent(false);
    EXPECT_FALSE(Activity());
    // Without an activity the helper calls getSystemService on null, so the error is a
    // NullPointerException and the log shows null as the receiver.
    EXPECT_THAT(ThrownMessage([&] { Vibrator(); }), HasSubstr("NullPointerException: getSystemService"));
    EXPECT_EQ(runtime.CallLog().back(), "null.getSystemService(\"vibrator\") -> threw");
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
}

TEST_F(AndroidRuntimeTest, PhonesBeforeApi26HaveNoVibrationEffects) {
    JavaObject vibrator = Vibrator();
    // Created while the API level still offers effects, so that the vibrate overload can be tested
    // apart from the missing class.
    JavaObject effect = OneShot(50, 1);
    runtime.SetSdkInt(25);

    EXPECT_THAT(ThrownMessage([&] { OneShot(50, 1); }),
                HasSubstr("ClassNotFoundException: android.os.VibrationEffect"));
    // The effect object exists, but at level 25 vibrate has no overload that takes one.
    EXPECT_THAT(ThrownMessage([&] { runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(effect)}); }),
                HasSubstr("NoSuchMethodError"));
    runtime.CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(50)});
    // The refused call left no vibration behind; only the one in milliseconds is recorded.
    EXPECT_THAT(runtime.Vibrations(), ElementsAre(Vibration{Vibration::Overload::Milliseconds, 50, {}, -1, {}}));
}

TEST_F(AndroidRuntimeTest, AHandleReleasesItsReferenceExactlyOnceWhereverItIsMoved) {
    JavaClass first = runtime.FindClass(AndroidRuntime::kBuildVersionClass);
    JavaClass moved(std::move(first));
    // Reading a moved-from handle is intended here: the move must leave it empty, or the reference
    // would be released twice.
    EXPECT_FALSE(first);
    EXPECT_EQ(runtime.GetStaticIntField(moved, "SDK_INT"), AndroidRuntime::kDefaultSdkInt);

    JavaClass other = runtime.FindClass(kPlayerClassName);
    other = std::move(moved);  // releases the player class at once
    EXPECT_THAT(runtime.OpenClassHandles(), ElementsAre("android.os.Build$VERSION"));

    other.Reset();
    // Resetting an empty handle does nothing, so the release count below stays at two.
    other.Reset();
    EXPECT_THAT(runtime.OpenClassHandles(), IsEmpty());
    EXPECT_EQ(runtime.ClassHandlesAcquired(), 2);
    EXPECT_EQ(runtime.ClassHandlesReleased(), 2);
    EXPECT_THAT(ThrownMessage([&] { runtime.GetStaticIntField(other, "SDK_INT"); }), HasSubstr("empty class handle"));
}

TEST(AndroidRuntime, AHandleThatOutlivesItsRuntimeReleasesNothingAndIsRefusedElsewhere) {
    // Declared outside the block so that it outlives the runtime. The other two handles are
    // declared after the runtime and are therefore destroyed before it.
    JavaObject service;
    {
        AndroidRuntime first;
        JavaClass player = first.FindClass(kPlayerClassName);
        JavaObject activity = first.GetStaticObjectField(player, "currentActivity");
        service = first.CallObjectMethod(activity, "getSystemService", {JavaArg::String("vibrator")});
    }
    // The runtime's end cleared the handle's owner, which is how the handle knows that it has
    // nothing to release.
    EXPECT_EQ(service.Owner(), nullptr);

    AndroidRuntime second;
    EXPECT_THAT(ThrownMessage([&] { second.CallVoidMethod(service, "vibrate", {JavaArg::Long(50)}); }),
                HasSubstr("another runtime"));
    service.Reset();  // must not touch the runtime that is gone (the sanitizer build checks)
    EXPECT_THAT(second.HandleLog(), IsEmpty());
}

TEST(CurrentJavaRuntime, WithoutAnInstalledRuntimeEveryCallThrows) {
    EXPECT_THAT(ThrownMessage([] { CurrentJavaRuntime().FindClass(kPlayerClassName); }),
                HasSubstr("no Java runtime"));

    AndroidRuntime runtime;
    // Installing returns the runtime that was installed before: none the first time, this one when
    // it is taken out again.
    EXPECT_EQ(InstallJavaRuntime(&runtime), nullptr);
    EXPECT_EQ(&CurrentJavaRuntime(), &runtime);
    // Taken out before the local runtime is destroyed, so no pointer to it stays installed for
    // later tests.
    EXPECT_EQ(InstallJavaRuntime(nullptr), &runtime);
    EXPECT_THAT(ThrownMessage([] { CurrentJavaRuntime().FindClass(kPlayerClassName); }),
                HasSubstr("no Java runtime"));
}

}  // namespace
