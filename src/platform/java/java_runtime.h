#pragma once
// The game's bridge to the Android Java runtime: classes by name, static fields, and calls.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/java/java_arg.h"
#include "platform/java/java_exception.h"
#include "platform/java/java_ref.h"

namespace platform::javabridge {

// The Android player class of our engine; its static "currentActivity" is the running activity.
inline constexpr std::string_view kPlayerClassName = "com.survivalgame.engine.PlayerActivity";

// Everything game code may do with Java, and no more. A real back-end sits on the JNI of the
// process; the stand-in Android runtime of the simulator implements it for tests and runs.
//
// Common to every method:
// - Thread: game code calls from the main thread only, and a back-end need not be safe on other
//   threads. The JNI back-end is: a thread not attached to the VM is attached by its first call.
// - Calls are synchronous; arguments (views, see JavaArg) are only read during the call.
// - Handles passed in are borrowed and stay owned by the caller; handles returned are owned by
//   the caller and release their reference when destroyed or Reset. A handle from another
//   runtime, or from one that is gone, is refused with a JavaException.
// - Failure: a JavaException whose message names what failed; an exception thrown by the Java
//   code comes with its class, message and stack trace. Nothing is returned, no reference is
//   left behind, and no Java exception stays pending: the runtime stays usable.
class JavaRuntime {
public:
    JavaRuntime() : anchor_(std::make_shared<JavaRuntime*>(this)) {}
    JavaRuntime(const JavaRuntime&) = delete;
    JavaRuntime& operator=(const JavaRuntime&) = delete;
    virtual ~JavaRuntime() { *anchor_ = nullptr; }

    // Looks up a class by its binary name, nested classes with '$' ("android.os.Build$VERSION").
    // Returns a non-empty handle; throws when the class does not exist on this device.
    virtual JavaClass FindClass(std::string_view className) = 0;

    // Reads a static field of object type. Returns an empty handle when the field holds null.
    // Throws when the class has no such static object field, or on an empty class handle.
    virtual JavaObject GetStaticObjectField(const JavaClass& cls, std::string_view field) = 0;

    // Reads a static field of type int. Throws when the class has no such static int field,
    // or on an empty class handle.
    virtual int32_t GetStaticIntField(const JavaClass& cls, std::string_view field) = 0;

    // Calls a static method that returns an object, choosing the overload by the argument types.
    // Returns an empty handle when the method returns null. Throws when no static method of that
    // name takes these argument types and returns an object, or when the method itself throws.
    virtual JavaObject CallStaticObjectMethod(const JavaClass& cls, std::string_view method,
                                              const JavaArgs& args) = 0;

    // Calls an instance method that returns an object, choosing the overload by the argument
    // types. Returns an empty handle for null. Throws on an empty (null) target, when no such
    // method exists on the target's class, or when the method itself throws.
    virtual JavaObject CallObjectMethod(const JavaObject& target, std::string_view method,
                                        const JavaArgs& args) = 0;

    // Calls an instance method declared void. Throws as CallObjectMethod does.
    virtual void CallVoidMethod(const JavaObject& target, std::string_view method,
                                const JavaArgs& args) = 0;

protected:
    // For implementations: wrap a reference of their own in an owning handle. A null reference
    // (0) gives an empty handle.
    JavaClass AdoptClass(JavaRefId ref) { return ref != 0 ? JavaClass(anchor_, ref) : JavaClass(); }
    JavaObject AdoptObject(JavaRefId ref) { return ref != 0 ? JavaObject(anchor_, ref) : JavaObject(); }

private:
    friend void ReleaseJavaRef(JavaRuntime& runtime, JavaRefKind kind, JavaRefId ref) noexcept;

    // Called once for every reference a handle gave back; called from handle destructors, so it
    // must not throw.
    virtual void Release(JavaRefKind kind, JavaRefId ref) noexcept = 0;

    JavaRuntimeAnchor anchor_;
};

// The runtime game code talks to. Until one is installed, this is a runtime without Java whose
// every call throws a JavaException, as on a build that runs without a phone.
JavaRuntime& CurrentJavaRuntime();

// Installs the runtime game code uses, not owned; null goes back to the runtime without Java.
// Chosen once, by the program's start-up or a test fixture, on the main thread, before game
// code runs. Returns the runtime installed before, null for the one without Java.
JavaRuntime* InstallJavaRuntime(JavaRuntime* runtime);

}  // namespace platform::javabridge
