#include "startup/user_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>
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

// At most this much of a damaged record is quoted in a warning.
constexpr size_t kQuoted = 200;

std::string Quoted(const std::string& text) { return text.size() <= kQuoted ? text : text.substr(0, kQuoted) + "..."; }

// Members the text lacks keep their initial value; other members are ignored. Text that is
// not a JSON object reads as no text at all, with a warning, so start-up goes on; so does a
// member of the wrong type, on its own.
UserData Parse(const std::string& text) {
    UserData record;
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        engine::Log::Warning("Stored user data is not a JSON object; starting a fresh record: " + Quoted(text));
        return record;
    }
    if (auto it = json.find("sessionCount"); it != json.end() && !it->is_number_integer()) {
        engine::Log::Warning("Stored user data has a session count that is not a whole number; it reads as 0: " +
                             Quoted(text));
    } else if (it != json.end()) {
        // A count beyond the 32-bit range can only come from a damaged record; it stays a
        // large count rather than wrapping round to a first session.
        constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
        constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
        const int64_t stored = it->is_number_unsigned()
                                   ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), kMax + 1))
                                   : it->get<int64_t>();
        if (stored < kMin || stored > kMax) {
            engine::Log::Warning("Stored user data has a session count out of range; keeping it at the limit: " + Quoted(text));
        }
        record.sessionCount = static_cast<int32_t>(std::clamp(stored, kMin, kMax));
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
