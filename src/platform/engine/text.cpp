/*
 * Converts numbers and times to text and text to integers, the digits through std::to_chars and
 * std::from_chars, which ignore the locale.
 */
#include "platform/engine/text.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace engine {

namespace {
template <class T>
std::string Shortest(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A double's shortest form takes at most 24 characters, so result.ec needs no check.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

std::string TextForm::Number(double value) { return Shortest(value); }
// Not widened to double first: 0.1f would then read "0.10000000149011612".
std::string TextForm::Number(float value) { return Shortest(value); }

std::optional<int32_t> TextForm::ParseInt32(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // from_chars takes a minus sign but not a plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // With the plus gone, from_chars would accept the rest of "+-5" as -5.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end means trailing text, as in "12a"; 2147483648 fails through ec.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string TextForm::DateTime(UtcTime time) {
    // Rounds down, so half a second before 1970 gives 23:59:59, not 00:00:00.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

}  // namespace engine
