#pragma once
// A named, timed list of vibration events that the vibration module hands to its wrapper.

#include <string>
#include <vector>

namespace tmpl {

struct HapticEvent {
    float intensity = 1.0f;  // 0 to 1
    float sharpness = 0.0f;  // 0 to 1; platforms without sharp and soft motors ignore it
    float startTime = 0.0f;  // seconds from the start of the pattern
    float duration = 0.0f;   // seconds
};

struct HapticPattern {
    std::string id;
    std::vector<HapticEvent> events;  // in the order they play
};

}  // namespace tmpl
