#include "gamesim/batch/study_text.h"

#include <nlohmann/json.hpp>

namespace gamesim::batch {

namespace {

using Json = nlohmann::ordered_json;

// Wherever a key may stand: "sdk_key" in a mediation object, or a population field by its
// dotted name. Any member of those names is taken for one, whatever it holds.
bool IsKey(const std::string& name) {
    static const std::string kDotted = ".sdk_key";
    return name == "sdk_key" || (name.size() >= kDotted.size() && name.compare(name.size() - kDotted.size(), kDotted.size(), kDotted) == 0);
}

bool Redact(Json& value) {
    bool redacted = false;
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (IsKey(name)) {
                member = "<redacted>";
                redacted = true;
            } else {
                redacted = Redact(member) || redacted;
            }
        }
    } else if (value.is_array()) {
        for (Json& element : value) redacted = Redact(element) || redacted;
    }
    return redacted;
}

}  // namespace

std::string RedactedStudyText(const std::string& text) {
    if (text.empty()) return text;  // a study with its scenario inline has no scenario text
    Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // Text that is no JSON never got this far; should it, none of it is kept.
    if (json.is_discarded()) return "<redacted>";
    if (!Redact(json)) return text;
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace gamesim::batch
