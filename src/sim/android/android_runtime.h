#pragma once
// A stand-in Android runtime: the few Java classes the game touches, with every call recorded
// and any call able to fail on request.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/java/java_runtime.h"

namespace sim {

// What a vibration effect object holds, as createOneShot or createWaveform made it.
struct VibrationEffectContent {
    enum class Kind { OneShot, Waveform };
    Kind kind = Kind::OneShot;
    int64_t milliseconds = 0;          // one-shot
    int32_t amplitude = 0;             // one-shot
    std::vector<int64_t> timings;      // waveform
    std::vector<int32_t> amplitudes;   // waveform
    int32_t repeat = -1;               // waveform

    static VibrationEffectContent OneShot(int64_t milliseconds, int32_t amplitude);
    static VibrationEffectContent Waveform(std::vector<int64_t> timings, std::vector<int32_t> amplitudes,
                                           int32_t repeat);
    bool operator==(const VibrationEffectContent&) const = default;
    std::string ToString() const;  // "oneShot(50 ms, amplitude 1)", "waveform({100, 200}, {255, 0}, repeat -1)"
};

// One request the vibrator service accepted.
struct Vibration {
    // vibrate(long), vibrate(long[], int), vibrate(VibrationEffect)
    enum class Overload { Milliseconds, Pattern, Effect };
    Overload overload = Overload::Milliseconds;
    int64_t milliseconds = 0;        // Milliseconds
    std::vector<int64_t> pattern;    // Pattern
    int32_t repeat = -1;             // Pattern
    VibrationEffectContent effect;   // Effect

    bool operator==(const Vibration&) const = default;
    // "vibrate(long 50)", "vibrate(long[] {0, 300}, int -1)", "vibrate(oneShot(50 ms, amplitude 1))":
    // as the Java stand-ins record it.
    std::string ToString() const;
};

// An object argument as recorded; id 0 is null.
struct RecordedObject {
    int64_t id = 0;
    std::string className;
    bool operator==(const RecordedObject&) const = default;
};

// An argument as recorded: an owned copy of what the call passed, in JavaArg's order.
using RecordedArg = std::variant<int64_t, int32_t, std::vector<int64_t>, std::vector<int32_t>,
                                 std::string, RecordedObject>;

// One field read or method call, in the order they were made.
struct JavaCall {
    enum class Kind { StaticObjectField, StaticIntField, StaticMethod, ObjectMethod, VoidMethod };
    Kind kind = Kind::StaticMethod;
    std::string className;  // the class, or the receiver's class ("null" for a null receiver)
    std::string member;     // field or method name
    std::vector<RecordedArg> args;
    bool failed = false;    // the call threw

    // "android.os.Build$VERSION.SDK_INT", "android.os.Vibrator.vibrate(long[] {100, 200}, int -1)",
    // with " -> threw" after a call that failed. Objects are "class@id", or only their class
    // without `objectIds`, as the Java stand-ins record them.
    std::string ToString(bool objectIds = true) const;
};

// The device as the game sees it through Java: the player class with its "currentActivity", an
// activity whose getSystemService("vibrator") is the vibrator service, Build$VERSION.SDK_INT,
// VibrationEffect (present from API 26, as on a phone) and the three vibrate overloads. Arguments
// are checked the way Android checks them, so a call a phone would refuse throws here too.
//
// Main thread only, like the bridge. Objects are never collected; references are counted per
// handle, so a test can see that every handle it was given went back.
class AndroidRuntime final : public platform::javabridge::JavaRuntime {
public:
    static constexpr std::string_view kBuildVersionClass = "android.os.Build$VERSION";
    static constexpr std::string_view kVibrationEffectClass = "android.os.VibrationEffect";
    static constexpr std::string_view kVibratorClass = "android.os.Vibrator";
    static constexpr int32_t kDefaultSdkInt = 34;
    static constexpr int kFailEveryCall = -1;

    AndroidRuntime();

    platform::javabridge::JavaClass FindClass(std::string_view className) override;
    platform::javabridge::JavaObject GetStaticObjectField(const platform::javabridge::JavaClass& cls,
                                                          std::string_view field) override;
    int32_t GetStaticIntField(const platform::javabridge::JavaClass& cls, std::string_view field) override;
    platform::javabridge::JavaObject CallStaticObjectMethod(const platform::javabridge::JavaClass& cls,
                                                            std::string_view method,
                                                            const platform::javabridge::JavaArgs& args) override;
    platform::javabridge::JavaObject CallObjectMethod(const platform::javabridge::JavaObject& target,
                                                      std::string_view method,
                                                      const platform::javabridge::JavaArgs& args) override;
    void CallVoidMethod(const platform::javabridge::JavaObject& target, std::string_view method,
                        const platform::javabridge::JavaArgs& args) override;

    // The device.
    void SetSdkInt(int32_t sdkInt) { sdkInt_ = sdkInt; }
    int32_t SdkInt() const { return sdkInt_; }
    // Without an activity "currentActivity" reads null, as before the player has started.
    void SetActivityPresent(bool present) { activityPresent_ = present; }
    // Without a vibrator getSystemService("vibrator") returns null.
    void SetVibratorPresent(bool present) { vibratorPresent_ = present; }

    // Makes calls of a field or method name (every overload) throw a JavaException with the
    // message, or a default one naming the member, `times` times or until ClearFailures. The call
    // is still recorded, marked failed.
    void FailCall(std::string member, std::string message = {}, int times = kFailEveryCall);
    // Makes FindClass of that class throw.
    void FailClass(std::string className, std::string message = {});
    void ClearFailures();

    const std::vector<JavaCall>& Calls() const { return calls_; }
    std::vector<std::string> CallLog() const;
    std::vector<JavaCall> CallsTo(std::string_view member) const;
    // Requests the vibrator accepted, in order.
    const std::vector<Vibration>& Vibrations() const { return vibrations_; }
    // "acquire class android.os.Build$VERSION", "release object android.os.Vibrator@2", ...
    const std::vector<std::string>& HandleLog() const { return handleLog_; }
    int ClassHandlesAcquired() const { return classesAcquired_; }
    int ClassHandlesReleased() const { return classesReleased_; }
    // Handles given out and not yet released: class names, and objects as "class@id".
    std::vector<std::string> OpenClassHandles() const;
    std::vector<std::string> OpenObjectHandles() const;
    // Forgets calls, vibrations and the handle log; open handles stay open and counted.
    void ClearRecords();

private:
    struct ObjectState {
        std::string className;
        std::optional<VibrationEffectContent> effect;
    };
    struct Failure {
        std::string message;
        int remaining = kFailEveryCall;
    };

    void Release(platform::javabridge::JavaRefKind kind, platform::javabridge::JavaRefId ref) noexcept override;

    int64_t NewObject(std::string className, std::optional<VibrationEffectContent> effect = {});
    platform::javabridge::JavaObject NewObjectRef(int64_t objectId);
    std::string ObjectName(int64_t objectId) const;
    const std::string& ClassOf(const platform::javabridge::JavaClass& cls) const;
    int64_t ObjectOf(const platform::javabridge::JavaObject& object) const;
    int64_t ObjectOf(const platform::javabridge::JavaArg::ObjectRef& ref) const;
    const std::string& ClassNameOfObject(int64_t objectId) const;
    RecordedArg Record(const platform::javabridge::JavaArg& arg) const;
    std::string Signature(const platform::javabridge::JavaArgs& args) const;

    // Records the call, then throws a requested failure; the result marks the record failed
    // when the body throws.
    template <typename Body>
    auto Recorded(JavaCall call, Body&& body) -> decltype(body());

    platform::javabridge::JavaObject InvokeInstance(JavaCall::Kind kind, const platform::javabridge::JavaObject& target,
                                                    std::string_view method,
                                                    const platform::javabridge::JavaArgs& args);

    int32_t sdkInt_ = kDefaultSdkInt;
    bool activityPresent_ = true;
    bool vibratorPresent_ = true;
    int64_t activity_ = 0;
    int64_t vibrator_ = 0;

    std::vector<ObjectState> objects_;  // object id = index + 1
    std::map<platform::javabridge::JavaRefId, std::string> classRefs_;
    std::map<platform::javabridge::JavaRefId, int64_t> objectRefs_;
    platform::javabridge::JavaRefId nextRef_ = 1;

    std::map<std::string, Failure, std::less<>> failingCalls_;
    std::map<std::string, std::string, std::less<>> failingClasses_;

    std::vector<JavaCall> calls_;
    std::vector<Vibration> vibrations_;
    std::vector<std::string> handleLog_;
    int classesAcquired_ = 0;
    int classesReleased_ = 0;
};

}  // namespace sim
