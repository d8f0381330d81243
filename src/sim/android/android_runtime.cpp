/*
 * Plays the Java side of the bridge in memory. Objects live in a list and are known by id, while
 * handles are separate reference numbers that map to a class name or an object id, so several
 * handles can point at one object. A field read or method call first resolves its handles, is then
 * recorded, may throw a requested failure, and last runs a body that picks the overload by a
 * signature text and checks the arguments. Effects made by the static factory methods are stored
 * with their object, and vibrate copies them into the list of accepted vibrations. Handles must
 * come from this same runtime and still be open when used.
 */
#include "sim/android/android_runtime.h"

#include <algorithm>
#include <type_traits>

namespace sim {

using platform::javabridge::JavaArg;
using platform::javabridge::JavaArgs;
using platform::javabridge::JavaClass;
using platform::javabridge::JavaException;
using platform::javabridge::JavaObject;
using platform::javabridge::JavaRefId;
using platform::javabridge::JavaRefKind;
using platform::javabridge::JavaType;
using platform::javabridge::kPlayerClassName;

namespace {

template <typename T>
std::string JoinNumbers(const std::vector<T>& values) {
    std::string text = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(values[i]);
    }
    return text + "}";
}

// The last two branches handle RecordedObject, the one alternative left over. Strings are quoted
// but not escaped, and a null object prints as "null" whether or not ids are wanted.
std::string ArgText(const RecordedArg& arg, bool objectIds) {
    return std::visit(
        [objectIds](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t>) return "long " + std::to_string(v);
            else if constexpr (std::is_same_v<T, int32_t>) return "int " + std::to_string(v);
            else if constexpr (std::is_same_v<T, std::vector<int64_t>>) return "long[] " + JoinNumbers(v);
            else if constexpr (std::is_same_v<T, std::vector<int32_t>>) return "int[] " + JoinNumbers(v);
            else if constexpr (std::is_same_v<T, std::string>) return "\"" + v + "\"";
            else if (v.id == 0) return "null";
            else return objectIds ? v.className + "@" + std::to_string(v.id) : v.className;
        },
        arg);
}

// Being noreturn, this can end a lambda or method that has to return a value, without a dummy
// return after it.
[[noreturn]] void Throw(std::string_view javaClass, const std::string& detail) {
    throw JavaException(std::string(javaClass), detail, {});
}

[[noreturn]] void IllegalArgument(const std::string& detail) {
    Throw("java.lang.IllegalArgumentException", detail);
}

// The lowest value differs by caller: createOneShot passes 1 and createWaveform passes 0, because
// a waveform needs silent steps. So 0 is refused for a one-shot but accepted in a waveform, and
// 256 is refused in both.
bool ValidAmplitude(int32_t amplitude, int32_t lowest) {
    // -1 is Android's DEFAULT_AMPLITUDE.
    return amplitude == -1 || (amplitude >= lowest && amplitude <= 255);
}

}  // namespace

VibrationEffectContent VibrationEffectContent::OneShot(int64_t milliseconds, int32_t amplitude) {
    VibrationEffectContent content;
    content.kind = Kind::OneShot;
    content.milliseconds = milliseconds;
    content.amplitude = amplitude;
    return content;
}

VibrationEffectContent VibrationEffectContent::Waveform(std::vector<int64_t> timings,
                                                        std::vector<int32_t> amplitudes, int32_t repeat) {
    VibrationEffectContent content;
    content.kind = Kind::Waveform;
    content.timings = std::move(timings);
    content.amplitudes = std::move(amplitudes);
    content.repeat = repeat;
    return content;
}

std::string VibrationEffectContent::ToString() const {
    if (kind == Kind::OneShot) {
        return "oneShot(" + std::to_string(milliseconds) + " ms, amplitude " + std::to_string(amplitude) + ")";
    }
    return "waveform(" + JoinNumbers(timings) + ", " + JoinNumbers(amplitudes) + ", repeat " +
           std::to_string(repeat) + ")";
}

std::string Vibration::ToString() const {
    switch (overload) {
        case Overload::Milliseconds: return "vibrate(long " + std::to_string(milliseconds) + ")";
        case Overload::Pattern: return "vibrate(long[] " + JoinNumbers(pattern) + ", int " + std::to_string(repeat) + ")";
        // Effect leaves the switch and is formatted by the return below, which also gives the
        // function a value on every path.
        case Overload::Effect: break;
    }
    return "vibrate(" + effect.ToString() + ")";
}

std::string JavaCall::ToString(bool objectIds) const {
    std::string text = className + "." + member;
    const bool isField = kind == Kind::StaticObjectField || kind == Kind::StaticIntField;
    if (!isField) {
        text += "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) text += ", ";
            text += ArgText(args[i], objectIds);
        }
        text += ")";
    }
    if (failed) text += " -> threw";
    return text;
}

// The order of creation fixes the ids seen in logs: the activity becomes object 1 and the vibrator
// object 2. Both exist even when marked absent; the presence flags only decide whether a handle to
// them is given out.
AndroidRuntime::AndroidRuntime() {
    // The activity is an instance of the player class.
    activity_ = NewObject(std::string(kPlayerClassName));
    vibrator_ = NewObject(std::string(kVibratorClass));
}

template <typename Body>
auto AndroidRuntime::Recorded(JavaCall call, Body&& body) -> decltype(body()) {
    // The record is kept by index, which stays valid if the list grows. The call has been moved
    // into the list by the time its member name is needed, so the name is read from there.
    const size_t index = calls_.size();
    calls_.push_back(std::move(call));
    try {
        // The lookup uses the member name alone, so a requested failure hits that name in
        // whichever class or overload is called. It comes before the body, so it also wins over
        // argument and null checks.
        if (auto failing = failingCalls_.find(calls_[index].member); failing != failingCalls_.end()) {
            // The message is copied first because the erase below destroys the entry that holds
            // it.
            const std::string message = failing->second.message;
            // With a count of 2, the first call lowers it to 1 and throws, the second lowers it to
            // 0, removes the entry and throws, and the third runs the body. The fail-every-call
            // value skips the countdown.
            if (failing->second.remaining != kFailEveryCall && --failing->second.remaining == 0) {
                failingCalls_.erase(failing);
            }
            throw JavaException(message);
        }
        return body();
    } catch (...) {
        // Requested failures and exceptions from the body both pass through here, so the record is
        // marked before the caller sees the exception.
        calls_[index].failed = true;
        throw;
    }
}

// ---- the bridge ----

JavaClass AndroidRuntime::FindClass(std::string_view className) {
    // A requested failure is checked before the list of known classes, so even a class this device
    // has can be made to fail. Lookups are not added to the call records; a successful one shows
    // up in the handle log.
    if (auto failing = failingClasses_.find(className); failing != failingClasses_.end()) {
        throw JavaException(failing->second);
    }
    const bool known = className == kPlayerClassName || className == kBuildVersionClass ||
                       className == kVibratorClass ||
                       // VibrationEffect arrived with API 26; older phones do not have the class.
                       (className == kVibrationEffectClass && sdkInt_ >= 26);
    if (!known) Throw("java.lang.ClassNotFoundException", std::string(className));

    // Class and object references share one counter that starts at 1, which leaves 0 free to mean
    // null. Looking up the same class twice gives two references, and each has to be released on
    // its own.
    const JavaRefId ref = nextRef_++;
    classRefs_.emplace(ref, std::string(className));
    ++classesAcquired_;
    handleLog_.push_back("acquire class " + std::string(className));
    return AdoptClass(ref);
}

JavaObject AndroidRuntime::GetStaticObjectField(const JavaClass& cls, std::string_view field) {
    // The handle is resolved before recording, so an empty or foreign class handle throws without
    // leaving a call record. The name refers to the entry in classRefs_, so the handle must stay
    // open until the call ends.
    const std::string& className = ClassOf(cls);
    return Recorded(JavaCall{JavaCall::Kind::StaticObjectField, className, std::string(field), {}, false},
                    [&]() -> JavaObject {
                        if (className == kPlayerClassName && field == "currentActivity") {
                            // Each read gives a new handle to the same activity object. A missing
                            // activity is an ordinary null result, not an exception.
                            return activityPresent_ ? NewObjectRef(activity_) : JavaObject();
                        }
                        Throw("java.lang.NoSuchFieldError",
                              "no static object field " + std::string(field) + " in " + className);
                    });
}

int32_t AndroidRuntime::GetStaticIntField(const JavaClass& cls, std::string_view field) {
    const std::string& className = ClassOf(cls);
    return Recorded(JavaCall{JavaCall::Kind::StaticIntField, className, std::string(field), {}, false},
                    [&]() -> int32_t {
                        if (className == kBuildVersionClass && field == "SDK_INT") return sdkInt_;
                        Throw("java.lang.NoSuchFieldError",
                              "no static int field " + std::string(field) + " in " + className);
                    });
}

JavaObject AndroidRuntime::CallStaticObjectMethod(const JavaClass& cls, std::string_view method,
                                                  const JavaArgs& args) {
    const std::string& className = ClassOf(cls);
    JavaCall call{JavaCall::Kind::StaticMethod, className, std::string(method), {}, false};
    // Arguments are copied into the record because arrays and strings arrive as views that the
    // caller owns. This happens before any check, so a refused call still shows what was passed.
    for (const JavaArg& arg : args) call.args.push_back(Record(arg));
    return Recorded(std::move(call), [&]() -> JavaObject {
        // The overload is chosen by an exact match on this text. Passing (int, int) to
        // createOneShot matches nothing and ends in NoSuchMethodError, as there is no widening
        // from int to long. The match also fixes the argument types that the std::get calls below
        // rely on.
        const std::string signature = Signature(args);
        if (className == kVibrationEffectClass && method == "createOneShot" && signature == "(long, int)") {
            const int64_t milliseconds = std::get<int64_t>(args[0].value);
            const int32_t amplitude = std::get<int32_t>(args[1].value);
            if (milliseconds <= 0) {
                IllegalArgument("timing must be positive (" + std::to_string(milliseconds) + ")");
            }
            if (!ValidAmplitude(amplitude, 1)) {
                IllegalArgument("amplitude must be DEFAULT_AMPLITUDE or 1 to 255 (" + std::to_string(amplitude) +
                                ")");
            }
            return NewObjectRef(NewObject(std::string(kVibrationEffectClass),
                                          VibrationEffectContent::OneShot(milliseconds, amplitude)));
        }
        if (className == kVibrationEffectClass && method == "createWaveform" &&
            signature == "(long[], int[], int)") {
            const auto timings = std::get<std::span<const int64_t>>(args[0].value);
            const auto amplitudes = std::get<std::span<const int32_t>>(args[1].value);
            const int32_t repeat = std::get<int32_t>(args[2].value);
            if (timings.size() != amplitudes.size()) {
                IllegalArgument("timing and amplitude arrays must be of equal length (" +
                                std::to_string(timings.size()) + " and " + std::to_string(amplitudes.size()) + ")");
            }
            if (std::any_of(timings.begin(), timings.end(), [](int64_t t) { return t < 0; })) {
                IllegalArgument("timings must all be non-negative");
            }
            // This also refuses empty arrays, since none_of is true for an empty range. Timings of
            // {0, 0} are refused, while {0, 100} passes.
            if (std::none_of(timings.begin(), timings.end(), [](int64_t t) { return t > 0; })) {
                IllegalArgument("at least one timing must be positive");
            }
            if (!std::all_of(amplitudes.begin(), amplitudes.end(),
                             [](int32_t a) { return ValidAmplitude(a, 0); })) {
                IllegalArgument("amplitudes must be DEFAULT_AMPLITUDE or 0 to 255");
            }
            // With two timings, -1, 0 and 1 are accepted and 2 is refused. The cast keeps the
            // comparison signed; against an unsigned size, -1 would turn into a huge number and be
            // refused.
            if (repeat < -1 || repeat >= static_cast<int64_t>(timings.size())) {
                IllegalArgument("repeat index out of range (" + std::to_string(repeat) + ")");
            }
            // The values are copied into the new object, so the effect does not depend on the
            // caller's arrays after the call.
            return NewObjectRef(NewObject(std::string(kVibrationEffectClass),
                                          VibrationEffectContent::Waveform({timings.begin(), timings.end()},
                                                                           {amplitudes.begin(), amplitudes.end()},
                                                                           repeat)));
        }
        Throw("java.lang.NoSuchMethodError",
              "no static method " + std::string(method) + signature + " returning an object in " + className);
    });
}

JavaObject AndroidRuntime::CallObjectMethod(const JavaObject& target, std::string_view method, const JavaArgs& args) {
    return InvokeInstance(JavaCall::Kind::ObjectMethod, target, method, args);
}

void AndroidRuntime::CallVoidMethod(const JavaObject& target, std::string_view method, const JavaArgs& args) {
    // The returned object is dropped; the vibrate branches return an empty one. The kind passed
    // along keeps void and object methods apart, so vibrate called through CallObjectMethod is not
    // found.
    InvokeInstance(JavaCall::Kind::VoidMethod, target, method, args);
}

JavaObject AndroidRuntime::InvokeInstance(JavaCall::Kind kind, const JavaObject& target, std::string_view method,
                                          const JavaArgs& args) {
    const int64_t self = ObjectOf(target);
    // A null receiver has id 0 and no entry in objects_, so its name must not be looked up. The
    // exception for it is thrown inside the recorded body, which leaves a failed call in the log
    // with the class "null".
    const std::string className = self == 0 ? std::string("null") : ClassNameOfObject(self);
    JavaCall call{kind, className, std::string(method), {}, false};
    for (const JavaArg& arg : args) call.args.push_back(Record(arg));
    return Recorded(std::move(call), [&]() -> JavaObject {
        if (self == 0) {
            Throw("java.lang.NullPointerException", std::string(method) + " called on a null object");
        }
        const std::string signature = Signature(args);
        // The receiver is compared by object id, so the method exists on the activity object
        // alone; another receiver gets NoSuchMethodError.
        if (kind == JavaCall::Kind::ObjectMethod && self == activity_ && method == "getSystemService" &&
            signature == "(java.lang.String)") {
            // Services other than the vibrator are not part of this phone.
            const bool vibrator = std::get<std::string_view>(args[0].value) == "vibrator";
            // An unknown service and an absent vibrator both give null, so the caller has to test
            // the result. Repeated calls return new handles to the same vibrator object.
            return vibrator && vibratorPresent_ ? NewObjectRef(vibrator_) : JavaObject();
        }
        // A vibration is added only after its checks have passed. Refused requests therefore
        // appear among the recorded calls but not among the accepted vibrations.
        if (kind == JavaCall::Kind::VoidMethod && self == vibrator_ && method == "vibrate") {
            if (signature == "(long)") {
                Vibration vibration;
                vibration.overload = Vibration::Overload::Milliseconds;
                vibration.milliseconds = std::get<int64_t>(args[0].value);
                vibrations_.push_back(std::move(vibration));
                return {};
            }
            if (signature == "(long[], int)") {
                const auto pattern = std::get<std::span<const int64_t>>(args[0].value);
                const int32_t repeat = std::get<int32_t>(args[1].value);
                // For the pattern {0, 300}, the values -1, 0 and 1 pass and 2 throws. An empty
                // pattern passes only with -1.
                if (repeat < -1 || repeat >= static_cast<int64_t>(pattern.size())) {
                    Throw("java.lang.ArrayIndexOutOfBoundsException", "repeat " + std::to_string(repeat));
                }
                Vibration vibration;
                vibration.overload = Vibration::Overload::Pattern;
                vibration.pattern.assign(pattern.begin(), pattern.end());
                vibration.repeat = repeat;
                vibrations_.push_back(std::move(vibration));
                return {};
            }
            // A null argument has the signature "(null)". Accepting it here lets the call reach
            // the null check and throw NullPointerException instead of NoSuchMethodError. Below
            // API 26 the overload does not exist, even for an effect created before the level was
            // lowered.
            const bool effectOverload = sdkInt_ >= 26 && (signature == "(" + std::string(kVibrationEffectClass) + ")" ||
                                                          signature == "(null)");
            if (effectOverload) {
                const int64_t effect = ObjectOf(std::get<JavaArg::ObjectRef>(args[0].value));
                if (effect == 0) Throw("java.lang.NullPointerException", "vibrate with a null effect");
                Vibration vibration;
                vibration.overload = Vibration::Overload::Effect;
                // Ids are one more than the list index. The effect is present because objects of
                // this class are created only by the two factory branches, and both supply the
                // content.
                vibration.effect = *objects_[effect - 1].effect;
                vibrations_.push_back(std::move(vibration));
                return {};
            }
        }
        Throw("java.lang.NoSuchMethodError",
              std::string(kind == JavaCall::Kind::VoidMethod ? "no void method " : "no method ") +
                  std::string(method) + signature +
                  (kind == JavaCall::Kind::VoidMethod ? "" : " returning an object") + " in " + className);
    });
}

void AndroidRuntime::Release(JavaRefKind kind, JavaRefId ref) noexcept {
    if (kind == JavaRefKind::Class) {
        auto found = classRefs_.find(ref);
        // An unknown reference is ignored, because this method is noexcept and an exception
        // leaving it would end the program. A second release of the same reference therefore
        // neither logs nor counts anything.
        if (found == classRefs_.end()) return;
        handleLog_.push_back("release class " + found->second);
        ++classesReleased_;
        classRefs_.erase(found);
    } else {
        auto found = objectRefs_.find(ref);
        if (found == objectRefs_.end()) return;
        // The name is logged before the erase, while the entry can still be read. Only the
        // reference goes away; the object keeps its id and can be handed out again.
        handleLog_.push_back("release object " + ObjectName(found->second));
        objectRefs_.erase(found);
    }
}

// ---- failures on request ----

void AndroidRuntime::FailCall(std::string member, std::string message, int times) {
    // The default message has to be built while member still holds its text, since the next
    // statement moves it away.
    if (message.empty()) message = "java.lang.RuntimeException: " + member + " failed on request";
    // A second request for the same member replaces the first, both its message and its remaining
    // count.
    failingCalls_[std::move(member)] = Failure{std::move(message), times};
}

void AndroidRuntime::FailClass(std::string className, std::string message) {
    if (message.empty()) message = "java.lang.ClassNotFoundException: " + className + " failed on request";
    failingClasses_[std::move(className)] = std::move(message);
}

void AndroidRuntime::ClearFailures() {
    failingCalls_.clear();
    failingClasses_.clear();
}

// ---- records ----

std::vector<std::string> AndroidRuntime::CallLog() const {
    std::vector<std::string> log;
    for (const JavaCall& call : calls_) log.push_back(call.ToString());
    return log;
}

std::vector<JavaCall> AndroidRuntime::CallsTo(std::string_view member) const {
    std::vector<JavaCall> found;
    for (const JavaCall& call : calls_) {
        // Matches are by name alone, across classes and overloads. They are returned as copies, so
        // they stay usable after ClearRecords.
        if (call.member == member) found.push_back(call);
    }
    return found;
}

std::vector<std::string> AndroidRuntime::OpenClassHandles() const {
    std::vector<std::string> open;
    // The map is ordered by reference number, so the oldest open handle comes first, and a class
    // held through two handles is listed twice.
    for (const auto& [ref, name] : classRefs_) open.push_back(name);
    return open;
}

std::vector<std::string> AndroidRuntime::OpenObjectHandles() const {
    std::vector<std::string> open;
    for (const auto& [ref, object] : objectRefs_) open.push_back(ObjectName(object));
    return open;
}

void AndroidRuntime::ClearRecords() {
    // Requested failures, objects and the reference counter are left alone, so ids keep counting
    // up from where they were.
    calls_.clear();
    vibrations_.clear();
    handleLog_.clear();
}

// ---- objects and references ----

int64_t AndroidRuntime::NewObject(std::string className, std::optional<VibrationEffectContent> effect) {
    objects_.push_back(ObjectState{std::move(className), std::move(effect)});
    // The size after the push is the new id, so the first object gets 1 and 0 can mean null.
    // Objects are not removed, which keeps earlier ids valid.
    return static_cast<int64_t>(objects_.size());
}

JavaObject AndroidRuntime::NewObjectRef(int64_t objectId) {
    const JavaRefId ref = nextRef_++;
    objectRefs_.emplace(ref, objectId);
    // Object handles all come through here, so each acquire line can be paired with the release
    // line that Release writes.
    handleLog_.push_back("acquire object " + ObjectName(objectId));
    return AdoptObject(ref);
}

std::string AndroidRuntime::ObjectName(int64_t objectId) const {
    return ClassNameOfObject(objectId) + "@" + std::to_string(objectId);
}

const std::string& AndroidRuntime::ClassNameOfObject(int64_t objectId) const {
    // The id must be between 1 and the number of objects; null has to be ruled out by the caller.
    // The returned reference can be invalidated when NewObject grows the list, so copy the name if
    // it must last longer.
    return objects_[static_cast<size_t>(objectId - 1)].className;
}

const std::string& AndroidRuntime::ClassOf(const JavaClass& cls) const {
    if (!cls) throw JavaException("java.lang.NullPointerException: empty class handle");
    // Runtimes each number their references from 1, so a foreign handle could match a number in
    // use here. Checking the owner first prevents reading the wrong entry.
    if (cls.Owner() != this) throw JavaException("class handle from another runtime, or from one that is gone");
    return classRefs_.at(cls.RefId());
}

int64_t AndroidRuntime::ObjectOf(const JavaObject& object) const {
    if (!object) return 0;
    if (object.Owner() != this) throw JavaException("object handle from another runtime, or from one that is gone");
    return objectRefs_.at(object.RefId());
}

int64_t AndroidRuntime::ObjectOf(const JavaArg::ObjectRef& ref) const {
    if (ref.ref == 0) return 0;
    if (ref.owner != this) throw JavaException("object argument from another runtime, or from one that is gone");
    auto found = objectRefs_.find(ref.ref);
    // An argument carries a bare reference number that can outlast the handle it came from, so a
    // missing entry gets its own message here.
    if (found == objectRefs_.end()) throw JavaException("object argument whose handle was released");
    return found->second;
}

RecordedArg AndroidRuntime::Record(const JavaArg& arg) const {
    return std::visit(
        [this](const auto& v) -> RecordedArg {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, int32_t>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::span<const int64_t>>) {
                return std::vector<int64_t>(v.begin(), v.end());
            } else if constexpr (std::is_same_v<T, std::span<const int32_t>>) {
                return std::vector<int32_t>(v.begin(), v.end());
            } else if constexpr (std::is_same_v<T, std::string_view>) {
                return std::string(v);
            } else {
                const int64_t object = ObjectOf(v);
                // A null object is recorded with id 0 and an empty class name, which is the form
                // ArgText prints as "null".
                return RecordedObject{object, object == 0 ? std::string() : ClassNameOfObject(object)};
            }
        },
        arg.value);
}

std::string AndroidRuntime::Signature(const JavaArgs& args) const {
    std::string signature = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) signature += ", ";
        if (args[i].Type() == JavaType::Object) {
            // An object contributes the class it really has, so an effect gives
            // "(android.os.VibrationEffect)". The reference is resolved again here, and a null one
            // becomes the word "null".
            const int64_t object = ObjectOf(std::get<JavaArg::ObjectRef>(args[i].value));
            signature += object == 0 ? std::string("null") : ClassNameOfObject(object);
        } else {
            signature += platform::javabridge::JavaTypeName(args[i].Type());
        }
    }
    return signature + ")";
}

}  // namespace sim
