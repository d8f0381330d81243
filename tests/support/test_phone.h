#pragma once
// One phone on either Java: the stand-in Android runtime, or the stand-in Android classes on
// the test program's JVM behind the JNI back-end. The vibration tests arrange it and read back
// what its Java side recorded the same way on both.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/java/java_runtime.h"

enum class PhoneKind { StandIn, Jvm };

std::ostream& operator<<(std::ostream& out, PhoneKind kind);

// Whether this build runs a JVM in its test programs, and why not when it does not.
bool JvmTestsRun();
const char* WhyNoJvmTests();

class TestPhone {
public:
    static std::unique_ptr<TestPhone> Make(PhoneKind kind);
    virtual ~TestPhone() = default;

    virtual platform::javabridge::JavaRuntime& Java() = 0;
    virtual void SetSdkInt(int32_t sdkInt) = 0;
    virtual void SetActivityPresent(bool present) = 0;
    virtual void SetVibratorPresent(bool present) = 0;
    // Calls of the method throw "exceptionClass: message", `times` times (-1: until cleared).
    virtual void FailCall(const std::string& method, const std::string& exceptionClass, const std::string& message,
                          int times) = 0;
    virtual void ClearFailures() = 0;
    // Method calls, "android.os.Vibrator.vibrate(android.os.VibrationEffect)"; field reads are not
    // among them (on a JVM they run no Java code).
    virtual std::vector<std::string> Calls() = 0;
    // Requests the vibrator accepted, "vibrate(oneShot(50 ms, amplitude 1))".
    virtual std::vector<std::string> Vibrations() = 0;
    virtual void ClearRecords() = 0;
    // Handles of either kind the runtime has given out and not had back.
    virtual int OpenHandles() = 0;
    virtual int ClassHandlesIssued() = 0;
};
