#include "startup/user_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"

namespace {

struct UserDataState {
    UserData current;
    bool isLoaded = false;
};

UserDataState& State() { return engine::ClassState<UserDataState>::Get(); }

constexpr size_t kQuotedLimit = 200;

// The stored text as a warning quotes it: at most 200 characters, cut on a character boundary.
std::string Quoted(const std::string& text) {
    if (text.size() <= kQuotedLimit) return text;
    size_t end = kQuotedLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // inside a UTF-8 sequence
    return text.substr(0, end) + "...";
}

// Any JSON number, clamped to [0, int32 max]: a count outside can only come from a damaged
// record, and stays a count rather than wrapping round or going below the first session.
int32_t SessionCountOf(const nlohmann::json& value, const std::string& text) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    bool outOfRange = false;
    int32_t count = 0;
    if (value.is_number_unsigned()) {
        const uint64_t stored = value.get<uint64_t>();
        outOfRange = stored > static_cast<uint64_t>(kMax);
        count = outOfRange ? kMax : static_cast<int32_t>(stored);
    } else if (value.is_number_integer()) {
        const int64_t stored = value.get<int64_t>();
        outOfRange = stored < 0 || stored > kMax;
        count = static_cast<int32_t>(std::clamp<int64_t>(stored, 0, kMax));
    } else {
        // A float (3.0), or an integer too long for 64 bits, which reads as one.
        const double stored = std::trunc(value.get<double>());
        outOfRange = !(stored >= 0.0 && stored <= static_cast<double>(kMax));
        count = stored >= static_cast<double>(kMax) ? kMax : stored > 0.0 ? static_cast<int32_t>(stored) : 0;
    }
    if (outOfRange) {
        engine::Log::Warning("Stored user data has a session count out of range; keeping it at the limit: " +
                             Quoted(text));
    }
    return count;
}

// Members the text lacks keep their initial value; other members are ignored. Text that is
// not a JSON object reads as no text at all, with a warning, so start-up goes on. A member of
// the wrong type (null included) reads as if the text lacked it, with a warning of its own;
// the other members are still read, so a valid one is never lost from the stored record.
UserData Parse(const std::string& text) {
    UserData record;
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        engine::Log::Warning("Stored user data is not a JSON object; starting a fresh record: " + Quoted(text));
        return record;
    }
    if (auto it = json.find("sessionCount"); it != json.end() && !it->is_number()) {
        engine::Log::Warning("Stored user data has a session count that is not a number; it reads as 0: " + Quoted(text));
    } else if (it != json.end()) {
        record.sessionCount = SessionCountOf(*it, text);
    }
    if (auto it = json.find("removedAds"); it != json.end() && !it->is_boolean()) {
        engine::Log::Warning("Stored user data has a remove-ads flag that is not true or false; it reads as false: " +
                             Quoted(text));
    } else if (it != json.end()) {
        record.removedAds = it->get<bool>();
    }
    return record;
}

}  // namespace

UserData& UserData::current() { return State().current; }

bool UserData::IsLoaded() { return State().isLoaded; }

bool UserData::Load(bool forceReload) {
    UserDataState& state = State();
    if (!forceReload && state.isLoaded) return false;
    const std::string text = engine::Prefs::GetString(kKey, "");
    state.current = text.empty() ? UserData{} : Parse(text);
    // The largest count stays as it is: one more would overflow.
    if (state.current.sessionCount < std::numeric_limits<int32_t>::max()) state.current.sessionCount += 1;
    state.isLoaded = true;
    return true;
}

void UserData::Save() {
    UserDataState& state = State();
    if (!state.isLoaded) return;
    nlohmann::ordered_json json;
    json["sessionCount"] = state.current.sessionCount;
    json["removedAds"] = state.current.removedAds;
    engine::Prefs::SetString(kKey, json.dump());
    engine::Prefs::Save();
}
