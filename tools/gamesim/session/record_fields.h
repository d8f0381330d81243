#pragma once
// A trace record's fields, read as what they should be. A record read back from a file may
// hold anything (a trace cut short, edited by hand, or written by another gamesim): a field
// that is missing or of another type reads as the default given, never as an exception or a
// read past the end.

#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "sim/trace/trace.h"

namespace gamesim {

// The field, or null when it is missing or `fields` is no object.
inline const nlohmann::ordered_json& FieldOf(const nlohmann::ordered_json& fields, const char* key) {
    static const nlohmann::ordered_json kNone;
    if (!fields.is_object()) return kNone;
    const auto it = fields.find(std::string_view(key));  // compared in place, no key made
    return it == fields.end() ? kNone : *it;
}

// A text, a number or a truth value as such; anything else is `otherwise`.
template <class T>
T ValueOr(const nlohmann::ordered_json& value, T otherwise) {
    if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean() ? value.get<bool>() : otherwise;
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_integer()) return value.get<T>();
        if (!value.is_number_float()) return otherwise;
        const double d = value.get<double>();  // in range, or the conversion is undefined
        const bool fits = d >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                          d <= static_cast<double>(std::numeric_limits<T>::max());
        return fits ? static_cast<T>(d) : otherwise;
    } else if constexpr (std::is_floating_point_v<T>) {
        return value.is_number() ? value.get<T>() : otherwise;
    } else {
        static_assert(std::is_same_v<T, std::string>);
        return value.is_string() ? value.get<std::string>() : otherwise;
    }
}

template <class T>
T FieldOr(const nlohmann::ordered_json& fields, const char* key, T otherwise) {
    return ValueOr<T>(FieldOf(fields, key), std::move(otherwise));
}
inline std::string FieldOr(const nlohmann::ordered_json& fields, const char* key, const char* otherwise) {
    return FieldOr<std::string>(fields, key, otherwise);
}

// A text as it stands, to compare without a copy (it lives as long as the value); anything else
// is empty.
inline std::string_view TextOf(const nlohmann::ordered_json& value) {
    return value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : std::string_view();
}
inline std::string_view FieldText(const nlohmann::ordered_json& fields, const char* key) { return TextOf(FieldOf(fields, key)); }

// A value as JSON text, bytes that are not UTF-8 written as the replacement character.
using sim::JsonText;

// The i-th of a notice's or call's arguments as text: a text as it is, anything else as JSON;
// empty when there is no such argument.
inline std::string ArgOf(const nlohmann::ordered_json& args, size_t i) {
    if (!args.is_array() || i >= args.size()) return "";
    return args[i].is_string() ? args[i].get<std::string>() : JsonText(args[i]);
}

}  // namespace gamesim
