/*
 * Puts two Java back-ends behind one TestPhone, so that a vibration test can be written once and
 * run on both. Make builds the adapter for the asked kind; each adapter owns its runtime and
 * passes the arranging and reading calls on to it. Where the two differ, in the exception text,
 * the list of calls and the count of open handles, the adapter evens out the difference, so that a
 * test can compare the same strings and numbers on either.
 */
#include "support/test_phone.h"

#include "sim/android/android_runtime.h"
#include "sim/jvm/jvm_phone.h"

namespace {

class StandInPhone final : public TestPhone {
public:
    platform::javabridge::JavaRuntime& Java() override { return runtime; }
    void SetSdkInt(int32_t sdkInt) override { runtime.SetSdkInt(sdkInt); }
    void SetActivityPresent(bool present) override { runtime.SetActivityPresent(present); }
    void SetVibratorPresent(bool present) override { runtime.SetVibratorPresent(present); }
    void FailCall(const std::string& method, const std::string& exceptionClass, const std::string& message,
                  int times) override {
        runtime.FailCall(method, exceptionClass + ": " + message, times);
    }
    void ClearFailures() override { runtime.ClearFailures(); }
    std::vector<std::string> Calls() override {
        std::vector<std::string> calls;
        for (const sim::JavaCall& call : runtime.Calls()) {
            const bool field = call.kind == sim::JavaCall::Kind::StaticObjectField ||
                               call.kind == sim::JavaCall::Kind::StaticIntField;
            if (!field) calls.push_back(call.ToString(false));
        }
        return calls;
    }
    std::vector<std::string> Vibrations() override {
        std::vector<std::string> texts;
        for (const sim::Vibration& vibration : runtime.Vibrations()) texts.push_back(vibration.ToString());
        return texts;
    }
    void ClearRecords() override { runtime.ClearRecords(); }
    int OpenHandles() override {
        return static_cast<int>(runtime.OpenClassHandles().size() + runtime.OpenObjectHandles().size());
    }
    int ClassHandlesIssued() override { return runtime.ClassHandlesAcquired(); }

    sim::AndroidRuntime runtime;
};

class JvmTestPhone final : public TestPhone {
public:
    platform::javabridge::JavaRuntime& Java() override { return phone.Java(); }
    void SetSdkInt(int32_t sdkInt) override { phone.SetSdkInt(sdkInt); }
    void SetActivityPresent(bool present) override { phone.SetActivityPresent(present); }
    void SetVibratorPresent(bool present) override { phone.SetVibratorPresent(present); }
    void FailCall(const std::string& method, const std::string& exceptionClass, const std::string& message,
                  int times) override {
        phone.FailCall(method, exceptionClass, message, times);
    }
    void ClearFailures() override { phone.ClearFailures(); }
    std::vector<std::string> Calls() override { return phone.Calls(); }
    std::vector<std::string> Vibrations() override { return phone.Vibrations(); }
    void ClearRecords() override { phone.ClearRecords(); }
    // Less the phone's own handle on its control class.
    int OpenHandles() override { return phone.Java().OpenClassHandles() + phone.Java().OpenObjectHandles() - 1; }
    int ClassHandlesIssued() override { return phone.Java().ClassHandlesIssued(); }

    // The VM checks every JNI call, and aborts the test program on a misuse.
    sim::JvmPhone phone{true};
};

}  // namespace

std::ostream& operator<<(std::ostream& out, PhoneKind kind) {
    return out << (kind == PhoneKind::StandIn ? "StandIn" : "Jvm");
}

// An empty reason is what says that the JVM runs, so the macro must be a string, never null: its
// first character is read unchecked.
bool JvmTestsRun() { return WhyNoJvmTests()[0] == '\0'; }

const char* WhyNoJvmTests() { return NO_JVM_TESTS_BECAUSE; }

std::unique_ptr<TestPhone> TestPhone::Make(PhoneKind kind) {
    // Any kind but StandIn ends up on the JVM phone and prints as "Jvm", so a third PhoneKind
    // needs a branch here and in operator<<.
    if (kind == PhoneKind::StandIn) return std::make_unique<StandInPhone>();
    return std::make_unique<JvmTestPhone>();
}
