/*
 * Maps each JavaType to the spelling Java source uses for it.
 */
#include "platform/java/java_arg.h"

namespace platform::javabridge {

std::string_view JavaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Long: return "long";
        case JavaType::Int: return "int";
        case JavaType::LongArray: return "long[]";
        case JavaType::IntArray: return "int[]";
        case JavaType::String: return "java.lang.String";
        case JavaType::Object: return "java.lang.Object";
    }
    // Reached only by a value outside the enum; with no default label, compilers can warn of a
    // missing case.
    return "?";
}

}  // namespace platform::javabridge
