#pragma once
// A failure inside the Java runtime or the bridge, carried back to the C++ caller as an exception.

#include <stdexcept>
#include <string>

namespace platform::javabridge {

// Thrown by every bridge call that fails: a missing class, field or method, a null receiver,
// or an exception raised by the Java code itself. The message names what failed; game code
// catches it in a guarded call and logs it.
class JavaException : public std::runtime_error {
public:
    explicit JavaException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform::javabridge
