#pragma once
// One argument of a Java call, boxed as the Java type the called method declares.

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/java/java_ref.h"

namespace platform::javabridge {

// In the order of JavaArg::Value's alternatives.
enum class JavaType { Long, Int, LongArray, IntArray, String, Object };

// "long", "int", "long[]", "int[]", "java.lang.String", "java.lang.Object".
std::string_view JavaTypeName(JavaType type);

// Java picks an overload by the declared types, so every argument says which Java type it is:
// vibrate(long) and vibrate(long[], int) are different methods.
//
// An argument is a view: arrays and strings are not copied, so the caller keeps the data alive
// until the call returns (calls are synchronous; an argument list built in the call expression
// is always safe). The runtime copies what it hands to Java.
struct JavaArg {
    struct ObjectRef {
        const JavaRuntime* owner = nullptr;
        JavaRefId ref = 0;  // 0 passes Java's null
    };
    using Value = std::variant<int64_t, int32_t, std::span<const int64_t>, std::span<const int32_t>,
                               std::string_view, ObjectRef>;

    static JavaArg Long(int64_t v) { return {Value(std::in_place_index<0>, v)}; }
    static JavaArg Int(int32_t v) { return {Value(std::in_place_index<1>, v)}; }
    static JavaArg LongArray(std::span<const int64_t> v) { return {Value(std::in_place_index<2>, v)}; }
    static JavaArg IntArray(std::span<const int32_t> v) { return {Value(std::in_place_index<3>, v)}; }
    static JavaArg String(std::string_view v) { return {Value(std::in_place_index<4>, v)}; }
    // Passes the object the handle refers to; the handle keeps ownership.
    static JavaArg Object(const JavaObject& handle) {
        return {Value(std::in_place_index<5>, ObjectRef{handle.Owner(), handle.RefId()})};
    }

    JavaType Type() const { return static_cast<JavaType>(value.index()); }

    Value value;
};

using JavaArgs = std::vector<JavaArg>;

}  // namespace platform::javabridge
