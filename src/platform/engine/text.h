#pragma once
// The default text forms of numbers and date-times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/clock.h"

namespace engine {

struct TextForm {
    // Shortest text that reads back to the same value ("1.5", "40", "0.1", "1e-07").
    static std::string Number(double value);
    static std::string Number(float value);
    // MM/dd/yyyy HH:mm:ss in UTC, e.g. 01/31/2027 13:05:09.
    static std::string DateTime(UtcTime time);
    // A 32-bit signed decimal integer with optional surrounding white space and an optional
    // sign ("  -12 ", "+7"); none for anything else, out-of-range numbers included.
    static std::optional<int32_t> ParseInt32(std::string_view text);
};

}  // namespace engine
