// What one vibration costs through the Java bridge on a real JVM: the wrapper's one-shot on API
// 34 (find VibrationEffect, createOneShot, vibrate) on JniRuntime, which finds each overload by
// reflection, against hand-written JNI with the class and the method ids looked up once.
// Both reach the same Java stand-ins, whose recording is part of either figure.
#include <benchmark/benchmark.h>

#include <memory>

#include "device/android_haptic_wrapper.h"
#include "platform/java/java_runtime.h"
#include "sim/jvm/jvm_phone.h"

namespace {

using platform::javabridge::InstallJavaRuntime;

// The stand-ins keep a record of every call: empty it now and then, off the clock.
constexpr int kRecordsKept = 1000;

void ClearNowAndThen(benchmark::State& state, sim::JvmPhone& phone, int& played) {
    if (++played % kRecordsKept != 0) return;
    state.PauseTiming();
    phone.ClearRecords();
    state.ResumeTiming();
}

void OneShotThroughTheBridge(benchmark::State& state) {
    sim::JvmPhone phone;
    InstallJavaRuntime(&phone.Java());
    {
        AndroidHapticWrapper wrapper;
        wrapper.Initialise();
        int played = 0;
        for (auto _ : state) {
            wrapper.Play(0.05f, 0.0f);
            ClearNowAndThen(state, phone, played);
        }
    }
    InstallJavaRuntime(nullptr);
}
BENCHMARK(OneShotThroughTheBridge)->Unit(benchmark::kMicrosecond);

void OneShotHandWritten(benchmark::State& state) {
    sim::JvmPhone phone;
    JNIEnv* env = phone.Java().Env();
    auto effects = static_cast<jclass>(env->NewGlobalRef(env->FindClass("android/os/VibrationEffect")));
    jmethodID createOneShot = env->GetStaticMethodID(effects, "createOneShot", "(JI)Landroid/os/VibrationEffect;");
    jclass vibrators = env->FindClass("android/os/Vibrator");
    jmethodID vibrate = env->GetMethodID(vibrators, "vibrate", "(Landroid/os/VibrationEffect;)V");
    env->DeleteLocalRef(vibrators);
    jclass player = env->FindClass("com/survivalgame/engine/PlayerActivity");
    jobject activity = env->GetStaticObjectField(
        player, env->GetStaticFieldID(player, "currentActivity", "Landroid/app/Activity;"));
    jmethodID getService = env->GetMethodID(env->GetObjectClass(activity), "getSystemService",
                                            "(Ljava/lang/String;)Ljava/lang/Object;");
    jobject vibrator = env->NewGlobalRef(env->CallObjectMethod(activity, getService, env->NewStringUTF("vibrator")));
    int played = 0;
    for (auto _ : state) {
        jobject effect = env->CallStaticObjectMethod(effects, createOneShot, jlong{50}, jint{1});
        if (env->ExceptionCheck()) break;
        env->CallVoidMethod(vibrator, vibrate, effect);
        if (env->ExceptionCheck()) break;
        env->DeleteLocalRef(effect);
        ClearNowAndThen(state, phone, played);
    }
    if (env->ExceptionCheck()) state.SkipWithError("a Java exception");
    env->ExceptionClear();
    env->DeleteGlobalRef(vibrator);
    env->DeleteGlobalRef(effects);
}
BENCHMARK(OneShotHandWritten)->Unit(benchmark::kMicrosecond);

}  // namespace
