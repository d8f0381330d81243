/*
 * Builds the CLI11 validators that judge an option's text before it is converted: an empty
 * returned string accepts the text, and anything else is the message of the refusal. The three
 * number checks parse with std::from_chars, which skips no leading blanks and takes no plus sign,
 * and they insist that parsing reaches the end of the text. NameCheck also rewrites the text it
 * accepts.
 */
#include "gamesim/commands/option_checks.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "sim/scenario/scenario.h"

namespace gamesim {

namespace {

// What was typed, shortened so that a pasted page does not fill the terminal.
std::string Typed(const std::string& text) { return text.size() <= 40 ? text : text.substr(0, 40) + "..."; }

}  // namespace

CLI::Validator SeedCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            uint64_t value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Each part refuses something else: "-1" is no unsigned number, 18446744073709551616
            // is out of range, and "12x" parses as 12 but stops before the x.
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
                return "expected a whole number from 0 to 18446744073709551615, got \"" + Typed(text) + "\"";
            }
            return {};
        },
        "");
}

CLI::Validator DurationCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0.0;
            // "nan" and "inf" parse as numbers here, so only the range test below can turn them
            // away.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            const bool number = !text.empty() && ec == std::errc() && end == text.data() + text.size();
            // Written as the negated range so that NaN fails it too.
            if (!number || !(value >= 0.0 && value <= sim::kScenarioLongestSeconds)) {
                return fmt::format("expected a number of seconds from 0 to {}, got \"{}\"", sim::kScenarioLongestSeconds,
                                   Typed(text));
            }
            return {};
        },
        "");
}

CLI::Validator WholeNumberCheck(int low, int high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            int value = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // A number too large for int fails through `ec`, so it gets the same message as one
            // just outside the bounds.
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
                return fmt::format("expected a whole number from {} to {}, got \"{}\"", low, high, Typed(text));
            }
            return {};
        },
        "");
}

CLI::Validator NameCheck(const std::vector<std::pair<std::string, std::string>>& names) {
    return CLI::Validator(
        [names](std::string& text) -> std::string {
            std::string known;
            for (const auto& [name, value] : names) {
                if (text == name) {
                    // CLI11 converts the text as the validator leaves it, so the option receives
                    // the value, not the name typed.
                    text = value;
                    return {};
                }
                known += (known.empty() ? "" : " or ") + name;
            }
            return "expected " + known + ", got \"" + Typed(text) + "\"";
        },
        "");
}

}  // namespace gamesim
