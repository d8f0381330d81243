#include "jni/jni_runtime.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "jni/jni_strings.h"
#include "sim/android/android_runtime.h"
#include "sim/jvm/jvm_phone.h"
#include "sim/jvm/stand_in_java_vm.h"

namespace {

using platform::javabridge::JavaArg;
using platform::javabridge::JavaClass;
using platform::javabridge::JavaException;
using platform::javabridge::JavaObject;
using platform::javabridge::kPlayerClassName;
using platform::jni::JniRuntime;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view kEffect = "android.os.VibrationEffect";

// The JavaException the action throws; fails the test when it throws none.
JavaException Thrown(const std::function<void()>& action) {
    // Catches JavaException only; another exception type passes through and fails the test by
    // itself.
    try {
        action();
    } catch (const JavaException& e) {
        return e;
    }
    // Records a failure without stopping, so a value must still be returned; the caller's checks
    // then run against this placeholder.
    ADD_FAILURE() << "expected a JavaException";
    return JavaException("nothing thrown");
}

// The runtime on the stand-in phone of the test program's JVM, checked by the VM on every call.
// Public: the case tables below drive the fixture from lambdas.
class JniRuntimeTest : public ::testing::Test {
public:
    void SetUp() override {
        // Skipping returns from SetUp at once and the test body does not run, so the null phone is
        // never used.
        if (NO_JVM_TESTS_BECAUSE[0] != '\0') GTEST_SKIP() << NO_JVM_TESTS_BECAUSE;
        phone = std::make_unique<sim::JvmPhone>(true);
        // Taken after the phone is built, so handles the runtime keeps for itself do not count as
        // leaks.
        handlesAtStart = OpenHandles();
    }

    JniRuntime& Java() { return phone->Java(); }
    // Class and object handles are counted apart by the runtime; the sum catches a leak of either
    // kind.
    int OpenHandles() { return Java().OpenClassHandles() + Java().OpenObjectHandles(); }

    JavaObject Activity() {
        // The class handle is a local and is released on return, so the caller holds only the
        // activity. When the field is null the result is an empty handle.
        JavaClass player = Java().FindClass(kPlayerClassName);
        return Java().GetStaticObjectField(player, "currentActivity");
    }
    JavaObject Vibrator() {
        // The temporary activity handle lives until the call has finished and is then released,
        // which leaves one open handle: the vibrator.
        return Java().CallObjectMethod(Activity(), "getSystemService", {JavaArg::String("vibrator")});
    }
    JavaObject OneShot(int64_t milliseconds, int32_t amplitude) {
        JavaClass effect = Java().FindClass(kEffect);
        return Java().CallStaticObjectMethod(effect, "createOneShot",
                                             {JavaArg::Long(milliseconds), JavaArg::Int(amplitude)});
    }
    // The text of a Java string the bridge returned.
    std::string Text(const JavaObject& string) {
        // The reference stays owned by the handle; it is only borrowed for the conversion, so it
        // must not be deleted here.
        return platform::jni::Utf8(Java().Env(), static_cast<jstring>(Java().Reference(string)));
    }
    // A static method of a JDK class returning a string, read back.
    std::string StaticText(std::string_view className, std::string_view method, const platform::javabridge::JavaArgs& args) {
        JavaClass cls = Java().FindClass(className);
        return Text(Java().CallStaticObjectMethod(cls, method, args));
    }

    // Live threads of the main thread group, which attached threads join.
    int ActiveThreads() {
        // Uses raw JNI rather than the bridge, so counting threads does not change the handle
        // counts. Env attaches the calling thread if needed, so the caller is itself part of the
        // count.
        JNIEnv* env = Java().Env();
        jclass threads = env->FindClass("java/lang/Thread");
        jmethodID activeCount = env->GetStaticMethodID(threads, "activeCount", "()I");
        const jint count = env->CallStaticIntMethod(threads, activeCount);
        // A pending exception has to be turned into a C++ one before the code goes on, since most
        // JNI calls are not allowed while one is pending.
        Java().ThrowIfPending(env);
        // A native thread that stays attached does not free its local references by returning from
        // a function, so this one is dropped by hand.
        env->DeleteLocalRef(threads);
        return count;
    }

    std::unique_ptr<sim::JvmPhone> phone;
    int handlesAtStart = 0;
};

TEST_F(JniRuntimeTest, ReadsStaticFieldsOfClassesFoundByBinaryName) {
    JavaClass version = Java().FindClass("android.os.Build$VERSION");
    EXPECT_EQ(Java().GetStaticIntField(version, "SDK_INT"), 34);
    phone->SetSdkInt(21);
    // The same class handle gives the new value, so the field is read on each call and not
    // remembered from the first.
    EXPECT_EQ(Java().GetStaticIntField(version, "SDK_INT"), 21);

    EXPECT_TRUE(Activity());
    phone->SetActivityPresent(false);
    EXPECT_FALSE(Activity()) << "a field holding null reads as an empty handle";

    JavaClass system = Java().FindClass("java.lang.System");
    EXPECT_TRUE(Java().GetStaticObjectField(system, "out")) << "any class of the VM, not only the stand-ins";
    // The activity and the stream were temporaries and are gone already; these two named handles
    // are what still stands above the starting count.
    version.Reset();
    system.Reset();
    EXPECT_EQ(OpenHandles(), handlesAtStart);
}

TEST_F(JniRuntimeTest, ChoosesTheOverloadByTheArgumentTypes) {
    const std::array<int64_t, 3> longs{100, -2, 300};
    const std::array<int32_t, 2> ints{255, 0};
    // Arrays has a toString for each array type, so the kind of JavaArg alone decides between
    // long[] and int[].
    EXPECT_EQ(StaticText("java.util.Arrays", "toString", {JavaArg::LongArray(longs)}), "[100, -2, 300]");
    EXPECT_EQ(StaticText("java.util.Arrays", "toString", {JavaArg::IntArray(ints)}), "[255, 0]");
    EXPECT_EQ(StaticText("java.lang.Long", "toString", {JavaArg::Long(-9000000000)}), "-9000000000");
    EXPECT_EQ(StaticText("java.lang.Integer", "toString", {JavaArg::Int(-7)}), "-7");
    // A string fits a parameter it can be assigned to; the text goes there and back unchanged.
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80 \"vibrator\"";
    // The emoji takes four bytes in UTF-8 but six in JNI's modified UTF-8, so handing the bytes to
    // the VM unconverted would not bring the same text back.
    EXPECT_EQ(StaticText("java.lang.String", "valueOf", {JavaArg::String(text)}), text);

    JavaObject vibrator = Vibrator();
    {
        // The effect's handle has to last until vibrate has been called, and the block ends it
        // right after.
        JavaObject effect = OneShot(40, 10);
        Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(effect)});
    }
    Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(80)});
    Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::LongArray(longs), JavaArg::Int(-1)});
    Java().CallVoidMethod(vibrator, "cancel", {});
    // Three overloads were reached by name and argument types alone. The cancel call is not a
    // vibration, so it is looked for in the list of calls instead.
    EXPECT_THAT(phone->Vibrations(), ElementsAre("vibrate(oneShot(40 ms, amplitude 10))", "vibrate(long 80)",
                                                 "vibrate(long[] {100, -2, 300}, int -1)"));
    EXPECT_EQ(phone->Calls().back(), "android.os.Vibrator.cancel()");

    // null fits the one reference overload: vibrate(VibrationEffect), which refuses it.
    const JavaException e = Thrown([&] { Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(JavaObject())}); });
    EXPECT_EQ(e.JavaClassName(), "java.lang.NullPointerException");
    // The call did reach the Java method, which recorded it before the exception came back.
    EXPECT_EQ(phone->Calls().back(), "android.os.Vibrator.vibrate(null) -> threw");
}

// One call that must fail, with the Java exception class and the piece of message it must produce.
struct Refusal {
    std::string what;
    std::function<void(JniRuntimeTest&)> call;
    std::string javaClass;
    std::string message;  // part of the exception's message
};

// What the stand-in runtime refuses alike is in tests/sim/android; these are the JNI back-end's own.
TEST_F(JniRuntimeTest, RefusesWhatDoesNotExistOrDoesNotFitNamingIt) {
    // The first four cases fail while looking up a class or method; the last two fail because
    // there is nothing to look it up on.
    const std::vector<Refusal> cases = {
        {"a JNI name instead of a binary one", [](JniRuntimeTest& t) { t.Java().FindClass("android/os/Build$VERSION"); },
         "java.lang.ClassNotFoundException", "android/os/Build$VERSION"},
        {"an instance method called statically", [](JniRuntimeTest& t) {
             JavaClass vibrator = t.Java().FindClass("android.os.Vibrator");
             // The method exists, but only on instances, so a static look-up has to miss it and
             // say so.
             t.Java().CallStaticObjectMethod(vibrator, "hasVibrator", {});
         }, "java.lang.NoSuchMethodError", "no static method hasVibrator()"},
        {"a method returning a boolean called for an object", [](JniRuntimeTest& t) {
             // A look-up also considers the kind of result: hasVibrator gives a boolean, so the
             // object call does not match it.
             t.Java().CallObjectMethod(t.Vibrator(), "hasVibrator", {});
         }, "java.lang.NoSuchMethodError", "no method hasVibrator() returning an object"},
        {"null where several overloads fit and none is the most specific", [](JniRuntimeTest& t) {
             JavaClass arrays = t.Java().FindClass("java.util.Arrays");
             // Null fits toString(long[]), toString(int[]), toString(Object[]) and more. None of
             // these types can be assigned to another, so there is no best match and the call is
             // refused rather than picked at random.
             t.Java().CallStaticObjectMethod(arrays, "toString", {JavaArg::Object(JavaObject())});
         }, "java.lang.NoSuchMethodError", "more than one method toString(null) fits in java.util.Arrays"},
        {"a null receiver", [](JniRuntimeTest& t) {
             t.Java().CallObjectMethod(JavaObject(), "getSystemService", {JavaArg::String("vibrator")});
         }, "java.lang.NullPointerException", "getSystemService called on a null object"},
        {"an empty class handle", [](JniRuntimeTest& t) { t.Java().GetStaticIntField(JavaClass(), "SDK_INT"); },
         "java.lang.NullPointerException", "empty class handle"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        JniRuntimeTest& t = *this;
        const JavaException e = Thrown([&] { c.call(t); });
        EXPECT_EQ(e.JavaClassName(), c.javaClass);
        EXPECT_THAT(e.what(), HasSubstr(c.message));
        // Handles made inside the case are locals or temporaries, so unwinding the exception
        // releases them; a count above the start means the runtime kept one on its error path.
        EXPECT_EQ(OpenHandles(), handlesAtStart) << "nothing is left behind";
    }
    // No refused call got as far as making the phone vibrate.
    EXPECT_THAT(phone->Vibrations(), testing::IsEmpty());
}

TEST_F(JniRuntimeTest, AJavaExceptionComesWithItsClassMessageAndStackTraceAndIsCleared) {
    JavaObject vibrator = Vibrator();
    // One unchecked exception, one checked and one Error: native code has to catch them alike, as
    // the VM does not tell them apart for it.
    const std::vector<std::string> classes = {"java.lang.SecurityException", "java.io.IOException",
                                              "java.lang.OutOfMemoryError"};
    for (const std::string& javaClass : classes) {
        SCOPED_TRACE(javaClass);
        // Armed anew on each pass: the 50 ms call throws and the 60 ms call after it goes through.
        phone->FailCall("vibrate", javaClass, "denied", 1);
        const JavaException e = Thrown([&] { Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(50)}); });
        EXPECT_EQ(e.JavaClassName(), javaClass);
        EXPECT_EQ(e.JavaMessage(), "denied");
        // The trace opens as Java prints a throwable, with the class, a colon and the message on
        // the first line.
        EXPECT_THAT(e.StackTrace(), StartsWith(javaClass + ": denied\n"));
        EXPECT_THAT(e.StackTrace(), HasSubstr("at android.os.Vibrator.vibrate(Vibrator.java"));
        EXPECT_EQ(std::string(e.what()), e.StackTrace());

        // Nothing stays pending: the next call runs (the VM's checks would abort otherwise).
        Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(60)});
    }
    // One entry for each pass; the 50 ms calls that threw are not recorded as vibrations.
    EXPECT_THAT(phone->Vibrations(), ElementsAre("vibrate(long 60)", "vibrate(long 60)", "vibrate(long 60)"));

    // Here the exception comes from the Java method's own check of its argument, not from an armed
    // failure: 0 ms is refused before an effect exists.
    const JavaException invalid = Thrown([&] { OneShot(0, 1); });
    EXPECT_EQ(invalid.JavaClassName(), "java.lang.IllegalArgumentException");
    EXPECT_EQ(invalid.JavaMessage(), "timing must be positive (0)");
}

TEST_F(JniRuntimeTest, EveryHandleReleasesItsGlobalReferenceOnceWhereverItIsMoved) {
    const int classesBefore = Java().ClassHandlesIssued();
    JavaObject vibrator = Vibrator();
    // Only the player class was looked up by name; calling a method on the activity hands out no
    // further class handle.
    EXPECT_EQ(Java().ClassHandlesIssued() - classesBefore, 1);
    EXPECT_EQ(OpenHandles(), handlesAtStart + 1) << "the class and the activity went at the end of their use";

    // A move passes the reference on without making a second one, so the count stays the same and
    // the source is left empty.
    JavaObject moved(std::move(vibrator));
    EXPECT_FALSE(vibrator);
    JavaObject other = OneShot(50, 1);
    // Two handles are open before this line, the vibrator and the effect. The assignment releases
    // the effect and takes over the vibrator, which leaves one.
    other = std::move(moved);  // the effect goes at once
    EXPECT_EQ(OpenHandles(), handlesAtStart + 1);
    // Proves that the reference that survived is the vibrator: the effect has no vibrate method.
    Java().CallVoidMethod(other, "vibrate", {JavaArg::Long(5)});
    other.Reset();
    // The second reset finds an empty handle; releasing again would push the count below where it
    // started.
    other.Reset();
    EXPECT_EQ(OpenHandles(), handlesAtStart);
}

TEST_F(JniRuntimeTest, AHandleOfAnotherRuntimeIsRefusedAndOneThatOutlivesItsRuntimeReleasesNothing) {
    // A runtime without a VM behind it. Its handles have the same C++ types, so only the owner
    // kept in each handle can tell them from this runtime's.
    sim::AndroidRuntime standIn;
    JavaClass foreignClass = standIn.FindClass(kPlayerClassName);
    JavaObject foreignActivity = standIn.GetStaticObjectField(foreignClass, "currentActivity");
    // The owner is checked in each of the three places a handle can be passed: as the class, as
    // the receiver and as an argument.
    EXPECT_THAT(Thrown([&] { Java().GetStaticObjectField(foreignClass, "currentActivity"); }).what(),
                HasSubstr("another runtime"));
    EXPECT_THAT(Thrown([&] { Java().CallObjectMethod(foreignActivity, "getSystemService", {JavaArg::String("vibrator")}); }).what(),
                HasSubstr("another runtime"));
    // The receiver has to be this runtime's own, so that the refusal below is about the argument.
    JavaObject vibrator = Vibrator();
    EXPECT_THAT(Thrown([&] { Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Object(foreignActivity)}); }).what(),
                HasSubstr("object argument from another runtime"));

    JavaObject kept;
    {
        // Shares the VM with the phone's runtime, so the refusal below rests on who owns the
        // handle, not on which VM the object lives in.
        JniRuntime second(sim::StandInJavaVm().vm);
        JavaClass player = second.FindClass(kPlayerClassName);
        // Moved into a handle declared outside the block, so it outlives the second runtime, while
        // the class handle goes before it.
        kept = second.GetStaticObjectField(player, "currentActivity");
    }
    // A runtime that ends leaves its remaining handles without an owner, which is how a later
    // reset knows there is nothing to release to.
    EXPECT_EQ(kept.Owner(), nullptr);
    EXPECT_THAT(Thrown([&] { Java().CallObjectMethod(kept, "getSystemService", {JavaArg::String("vibrator")}); }).what(),
                HasSubstr("another runtime"));
    kept.Reset();  // must not touch the runtime that is gone (the sanitizer build checks)
}

TEST_F(JniRuntimeTest, AThreadNotAttachedToTheVmIsAttachedByItsFirstCallAndDetachedWhenItEnds) {
    JavaObject vibrator = Vibrator();  // made on this thread, used on the other
    const int threadsBefore = ActiveThreads();
    std::string failure;
    bool attachedDuring = false;
    int threadsDuring = 0;
    std::thread caller([&] {
        // An exception leaving a thread's function would end the whole program, so its text is
        // carried out and checked after the join.
        try {
            JavaClass version = Java().FindClass("android.os.Build$VERSION");
            // The vibrator was made on the main thread; this works because a handle holds a global
            // reference, where a local one is valid on its own thread only. SDK_INT is 34, which
            // gives the "vibrate(long 34)" expected below.
            Java().CallVoidMethod(vibrator, "vibrate", {JavaArg::Long(Java().GetStaticIntField(version, "SDK_INT"))});
            void* env = nullptr;
            // GetEnv does not attach a thread but reports whether it is attached, so JNI_OK here
            // shows that the calls above did it.
            attachedDuring = sim::StandInJavaVm().vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
            threadsDuring = ActiveThreads();
        } catch (const JavaException& e) {
            failure = e.what();
        }
    });
    // The results are plain variables, so they are read after the join; by then the thread has
    // also ended and detached.
    caller.join();
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(attachedDuring);
    // The one extra is the calling thread itself, counted while attached.
    EXPECT_EQ(threadsDuring, threadsBefore + 1);
    EXPECT_EQ(ActiveThreads(), threadsBefore) << "detached when it ended";
    EXPECT_THAT(phone->Vibrations(), ElementsAre("vibrate(long 34)"));
    // The one left is the vibrator, still held by this thread.
    EXPECT_EQ(OpenHandles(), handlesAtStart + 1) << "the other thread's class handle went back";
}

}  // namespace
