#pragma once
// A failure inside the Java runtime or the bridge, carried back to the C++ caller as an exception.

#include <stdexcept>
#include <string>
#include <utility>

namespace platform::javabridge {

// Thrown by every bridge call that fails: a missing class, field or method, a null receiver,
// or an exception raised by the Java code itself. The message names what failed; game code
// catches it in a guarded call and logs it.
class JavaException : public std::runtime_error {
public:
    // A failure the bridge itself found (a foreign handle, no runtime): the message says what.
    explicit JavaException(const std::string& message) : std::runtime_error(message) {}

    // A Java exception: its class ("java.lang.SecurityException"), its message (empty when it has
    // none) and its stack trace as Java prints it, which starts with "class: message". The text
    // is the stack trace, or "class: message" (just the class without a message) when there is none.
    JavaException(std::string javaClass, std::string javaMessage, std::string stackTrace)
        : std::runtime_error(Text(javaClass, javaMessage, stackTrace)),
          javaClass_(std::move(javaClass)),
          javaMessage_(std::move(javaMessage)),
          stackTrace_(std::move(stackTrace)) {}

    // Empty for a failure of the bridge itself.
    const std::string& JavaClassName() const { return javaClass_; }
    const std::string& JavaMessage() const { return javaMessage_; }
    const std::string& StackTrace() const { return stackTrace_; }

private:
    static std::string Text(const std::string& javaClass, const std::string& javaMessage,
                            const std::string& stackTrace) {
        if (!stackTrace.empty()) return stackTrace;
        return javaMessage.empty() ? javaClass : javaClass + ": " + javaMessage;
    }

    std::string javaClass_;
    std::string javaMessage_;
    std::string stackTrace_;
};

}  // namespace platform::javabridge
