#pragma once
// The Java bridge on the JNI of the process: the back-end a phone build runs, and the one the
// tests and `gamesim run --java jvm` run against a JVM started in the process.

#include <jni.h>

#include <atomic>
#include <span>
#include <string>
#include <string_view>

#include "platform/java/java_runtime.h"

namespace platform::jni {

// JavaRuntime's whole contract on a JavaVM:
// - Classes are found by binary name through a class loader (Class.forName), so nested classes
//   take '$' as on the bridge, and a thread attached from native code still sees the app's own
//   classes (JNI's FindClass would see the system's only).
// - Fields and methods are the public ones, inherited ones included, as Java code outside the
//   class sees them. The overload is chosen through reflection, as javac chooses it for
//   arguments of exactly the bridge's types: long, int, long[] and int[] fit only a parameter of
//   their own type; a string, an array and an object fit whatever they can be assigned to; null
//   fits any reference type. Of several that fit, the most specific; none, or no single most
//   specific, is a NoSuchMethodError.
// - Every handle holds a global reference, so it stays valid across frames and threads (the
//   vibrator service is kept for the whole run) and releases it when it goes. The local
//   references JNI hands out go before a call returns, so a long-lived native thread piles up
//   none.
// - A Java exception becomes a JavaException with its class, message and stack trace, and is
//   cleared, so the next call runs normally.
// - Thread: any thread. A thread not attached to the VM is attached by its first call, as a
//   daemon so that it never holds up the VM's end, and detached when the thread ends.
class JniRuntime final : public javabridge::JavaRuntime {
public:
    // `vm` must outlive the runtime. Classes are looked up through `classLoader` (borrowed: the
    // runtime keeps a reference of its own), or the system class loader when null. On a phone,
    // pass the activity's class loader. Throws a JavaException when the calling thread cannot be
    // attached or the VM lacks the reflection classes.
    explicit JniRuntime(JavaVM* vm, jobject classLoader = nullptr);
    ~JniRuntime() override;

    javabridge::JavaClass FindClass(std::string_view className) override;
    javabridge::JavaObject GetStaticObjectField(const javabridge::JavaClass& cls, std::string_view field) override;
    int32_t GetStaticIntField(const javabridge::JavaClass& cls, std::string_view field) override;
    javabridge::JavaObject CallStaticObjectMethod(const javabridge::JavaClass& cls, std::string_view method,
                                                  const javabridge::JavaArgs& args) override;
    javabridge::JavaObject CallObjectMethod(const javabridge::JavaObject& target, std::string_view method,
                                            const javabridge::JavaArgs& args) override;
    void CallVoidMethod(const javabridge::JavaObject& target, std::string_view method,
                        const javabridge::JavaArgs& args) override;

    // For code that needs JNI beyond the bridge (start-up, tools, tests).
    // The calling thread's environment, attaching the thread when needed; throws when it cannot.
    JNIEnv* Env();
    // The global reference a handle of this runtime holds; null for an empty handle. Throws for a
    // handle of another runtime. The handle keeps ownership.
    jobject Reference(const javabridge::JavaClass& cls) const;
    jobject Reference(const javabridge::JavaObject& object) const;
    // Turns a pending Java exception into a JavaException (clearing it); nothing when none is.
    void ThrowIfPending(JNIEnv* env) const;

    // Handles given out, and those not released yet.
    int ClassHandlesIssued() const { return classesIssued_; }
    int ObjectHandlesIssued() const { return objectsIssued_; }
    int OpenClassHandles() const { return classesIssued_ - classesReleased_; }
    int OpenObjectHandles() const { return objectsIssued_ - objectsReleased_; }

private:
    enum class CallKind { Static, Object, Void };
    enum class FieldKind { Object, Int };

    void Release(javabridge::JavaRefKind kind, javabridge::JavaRefId ref) noexcept override;

    JNIEnv* AttachedEnv() noexcept;  // null when the thread cannot be attached
    // Handles holding a new global reference to `local`; empty for null.
    javabridge::JavaRefId NewGlobal(JNIEnv* env, jobject local, std::atomic<int>& issued);
    javabridge::JavaClass IssueClass(JNIEnv* env, jobject local);
    javabridge::JavaObject IssueObject(JNIEnv* env, jobject local);
    jobject CheckedReference(const javabridge::JavaRuntime* owner, javabridge::JavaRefId ref, std::string_view what) const;
    jclass ClassOf(const javabridge::JavaClass& cls) const;

    jfieldID StaticField(JNIEnv* env, jclass cls, std::string_view name, FieldKind kind) const;
    jobject Invoke(CallKind kind, jclass cls, jobject self, std::string_view method, const javabridge::JavaArgs& args);
    jmethodID FindMethod(JNIEnv* env, jclass cls, std::string_view name, CallKind kind,
                         const javabridge::JavaArgs& args, const jvalue* values) const;
    template <typename Value, typename Array, typename Element>
    Array NewArray(JNIEnv* env, std::span<const Value> values, Array (JNIEnv::*make)(jsize),
                   void (JNIEnv::*fill)(Array, jsize, jsize, const Element*)) const;
    bool Fits(JNIEnv* env, jclass parameter, const javabridge::JavaArg& arg, const jvalue& value) const;
    std::string ClassName(JNIEnv* env, jclass cls) const;
    std::string Signature(JNIEnv* env, const javabridge::JavaArgs& args, const jvalue* values) const;

    JavaVM* vm_;
    jobject classLoader_ = nullptr;

    // Global references and ids of the classes the bridge works with.
    jclass classClass_ = nullptr, methodClass_ = nullptr, fieldClass_ = nullptr, stringClass_ = nullptr;
    jclass intClass_ = nullptr, longClass_ = nullptr, voidClass_ = nullptr;
    jclass intArrayClass_ = nullptr, longArrayClass_ = nullptr;
    jclass stringWriterClass_ = nullptr, printWriterClass_ = nullptr;
    jmethodID forName_{}, classGetName_{}, getMethods_{}, getField_{}, isPrimitive_{};
    jmethodID methodGetName_{}, getParameterTypes_{}, getReturnType_{}, methodGetModifiers_{}, isBridge_{};
    jmethodID fieldGetType_{}, fieldGetModifiers_{};
    jmethodID getMessage_{}, printStackTrace_{}, stringWriterInit_{}, printWriterInit_{}, flush_{}, toString_{};

    std::atomic<int> classesIssued_{0}, classesReleased_{0}, objectsIssued_{0}, objectsReleased_{0};
};

}  // namespace platform::jni
