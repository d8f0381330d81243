#pragma once
// The stand-in Android classes on the process's Java VM, as one phone: a JniRuntime on them,
// and the controls and records of their Java side. What the stand-in Android runtime does in
// C++, done by Java code behind the real JNI back-end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jni/jni_runtime.h"

namespace sim {

// Every phone shares the one VM's static state: a new one resets it, so use one at a time.
// Thread: the main thread (the stand-ins themselves take calls from any thread).
class JvmPhone {
public:
    static constexpr int kFailEveryCall = -1;

    // Starts the VM when it is not running yet (see StandInJavaVm) and resets the phone to how it
    // is at start: API 34, the player's activity running, a vibrator, nothing failing or recorded.
    // Throws a JavaException when the VM cannot start or has no stand-in classes.
    explicit JvmPhone(bool checkJni = false);
    ~JvmPhone();
    JvmPhone(const JvmPhone&) = delete;
    JvmPhone& operator=(const JvmPhone&) = delete;

    platform::jni::JniRuntime& Java() { return *java_; }

    void SetSdkInt(int32_t sdkInt);
    // Without an activity "currentActivity" reads null, as before the player has started.
    void SetActivityPresent(bool present);
    // Without a vibrator getSystemService("vibrator") returns null.
    void SetVibratorPresent(bool present);
    // Makes calls of a method (every overload) throw an exception of that Java class, which needs
    // a constructor taking a String, with the message: `times` times, or until ClearFailures.
    void FailCall(const std::string& method, const std::string& exceptionClass, const std::string& message,
                  int times = kFailEveryCall);
    void ClearFailures();

    // Method calls in order, "android.os.Vibrator.vibrate(long[] {100, 200}, int -1)", object
    // arguments by their class, " -> threw" after a call that failed. Field reads run no Java code
    // and are not among them.
    std::vector<std::string> Calls();
    // Requests the vibrator accepted: "vibrate(long 50)", "vibrate(oneShot(50 ms, amplitude 1))".
    std::vector<std::string> Vibrations();
    void ClearRecords();

private:
    template <typename... Args>
    void CallPhone(const char* method, const char* signature, Args... args);
    std::vector<std::string> Strings(const char* method);

    std::unique_ptr<platform::jni::JniRuntime> java_;
    platform::javabridge::JavaClass phone_;
};

}  // namespace sim
