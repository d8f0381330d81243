#include "startup/user_data.h"

#include <nlohmann/json.hpp>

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

// Members the text lacks keep their initial value; other members are ignored. Text that is
// not a JSON object reads as no text at all, with a warning, so start-up goes on.
UserData Parse(const std::string& text) {
    UserData record;
    const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        engine::Log::Warning("Stored user data is not a JSON object; starting a fresh record: " + text);
        return record;
    }
    if (auto it = json.find("sessionCount"); it != json.end() && it->is_number_integer()) {
        record.sessionCount = it->get<int32_t>();
    }
    if (auto it = json.find("removedAds"); it != json.end() && it->is_boolean()) {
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
    state.current.sessionCount += 1;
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
