#pragma once
// Move-only handles on Java classes and objects; a handle releases its reference when it goes.

#include <cstdint>
#include <memory>
#include <utility>

namespace platform::javabridge {

class JavaRuntime;

// The runtime's own identity of one reference; 0 is the null reference.
using JavaRefId = std::uintptr_t;

enum class JavaRefKind { Class, Object };

// Hands a reference back to the runtime that issued it. Never throws.
void ReleaseJavaRef(JavaRuntime& runtime, JavaRefKind kind, JavaRefId ref) noexcept;

// Shared by a runtime and its handles; the runtime clears it when it goes. Class-level state of
// the game (a wrapper keeping the vibrator service) can outlive the runtime a test installed,
// and its handle must then let go of nothing rather than call into a destroyed runtime.
using JavaRuntimeAnchor = std::shared_ptr<JavaRuntime*>;

// One reference held by C++ code. Only a runtime creates non-empty handles. A handle that
// outlives its runtime holds nothing usable and releases nothing. An empty handle stands for
// Java's null.
template <JavaRefKind Kind>
class JavaRef {
public:
    JavaRef() = default;
    JavaRef(const JavaRef&) = delete;
    JavaRef& operator=(const JavaRef&) = delete;
    JavaRef(JavaRef&& other) noexcept
        : anchor_(std::move(other.anchor_)), ref_(std::exchange(other.ref_, 0)) {}
    JavaRef& operator=(JavaRef&& other) noexcept {
        if (this != &other) {
            Reset();
            anchor_ = std::move(other.anchor_);
            ref_ = std::exchange(other.ref_, 0);
        }
        return *this;
    }
    ~JavaRef() { Reset(); }

    // Releases the reference now, leaving the handle empty; nothing happens on an empty handle.
    void Reset() noexcept {
        const JavaRefId ref = std::exchange(ref_, 0);
        if (ref != 0 && anchor_ && *anchor_ != nullptr) ReleaseJavaRef(**anchor_, Kind, ref);
        anchor_.reset();
    }

    explicit operator bool() const { return ref_ != 0; }
    JavaRefId RefId() const { return ref_; }
    // The runtime that issued the handle; null for an empty handle or once that runtime is gone.
    JavaRuntime* Owner() const { return anchor_ ? *anchor_ : nullptr; }

private:
    friend class JavaRuntime;
    JavaRef(JavaRuntimeAnchor anchor, JavaRefId ref) : anchor_(std::move(anchor)), ref_(ref) {}

    JavaRuntimeAnchor anchor_;
    JavaRefId ref_ = 0;
};

// A class looked up by name, e.g. "android.os.Build$VERSION".
using JavaClass = JavaRef<JavaRefKind::Class>;
// An object: the activity, the vibrator service, a vibration effect; empty for null.
using JavaObject = JavaRef<JavaRefKind::Object>;

}  // namespace platform::javabridge
