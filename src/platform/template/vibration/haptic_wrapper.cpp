#include "platform/template/vibration/haptic_wrapper.h"

#include <exception>

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace tmpl {

void HapticWrapper::GuardedCall(std::string_view message, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        engine::Log::Error(fmt::format("[Haptic]: {0}", message));
        engine::Log::Error(e.what());
    } catch (...) {
        // A vibration is never worth losing the game over, whatever was thrown.
        engine::Log::Error(fmt::format("[Haptic]: {0}", message));
        engine::Log::Error("unknown exception");
    }
}

}  // namespace tmpl
