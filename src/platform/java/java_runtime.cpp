/*
 * Keeps the pointer to the runtime that game code calls and supplies a substitute when none is
 * installed. CurrentJavaRuntime reads that pointer on each call, so a newly installed runtime
 * serves the next one. Handles do not follow it: they release through ReleaseJavaRef to the
 * runtime that issued them.
 */
#include "platform/java/java_runtime.h"

#include <string>

namespace platform::javabridge {

// Being a friend, it reaches the private Release, while the handle template needs only a forward
// declaration of JavaRuntime.
void ReleaseJavaRef(JavaRuntime& runtime, JavaRefKind kind, JavaRefId ref) noexcept {
    runtime.Release(kind, ref);
}

namespace {

// Stands in where there is no Java at all. It never issues a reference, so Release is never
// called with one of its own.
class AbsentJavaRuntime final : public JavaRuntime {
public:
    JavaClass FindClass(std::string_view className) override {
        Fail("class " + std::string(className));
    }
    JavaObject GetStaticObjectField(const JavaClass&, std::string_view field) override {
        Fail("field " + std::string(field));
    }
    int32_t GetStaticIntField(const JavaClass&, std::string_view field) override {
        Fail("field " + std::string(field));
    }
    JavaObject CallStaticObjectMethod(const JavaClass&, std::string_view method,
                                      const JavaArgs&) override {
        Fail("method " + std::string(method));
    }
    JavaObject CallObjectMethod(const JavaObject&, std::string_view method, const JavaArgs&) override {
        Fail("method " + std::string(method));
    }
    void CallVoidMethod(const JavaObject&, std::string_view method, const JavaArgs&) override {
        Fail("method " + std::string(method));
    }

private:
    // [[noreturn]] lets the overrides that return a value end without a return statement.
    [[noreturn]] static void Fail(const std::string& what) {
        throw JavaException("no Java runtime on this platform (" + what + ")");
    }
    void Release(JavaRefKind, JavaRefId) noexcept override {}
};

AbsentJavaRuntime& Absent() {
    static AbsentJavaRuntime absent;
    return absent;
}

JavaRuntime* installed = nullptr;

}  // namespace

JavaRuntime& CurrentJavaRuntime() { return installed != nullptr ? *installed : Absent(); }

// Passing the returned pointer back later restores the earlier state, null included.
JavaRuntime* InstallJavaRuntime(JavaRuntime* runtime) {
    JavaRuntime* previous = installed;
    installed = runtime;
    return previous;
}

}  // namespace platform::javabridge
