/*
 * Forwards each call to the current engine's store, looked up anew every time, so callers need a
 * running engine. Save does more than forward: it logs a failure and then tells the observers the
 * outcome.
 */
#include "platform/engine/prefs.h"

#include "platform/engine/engine.h"

namespace engine {

namespace {
KeyValueStore& Store() { return Engine::Current().Store(); }
}  // namespace

int Prefs::GetInt(const std::string& key, int defaultValue) { return Store().GetInt(key, defaultValue); }
float Prefs::GetFloat(const std::string& key, float defaultValue) { return Store().GetFloat(key, defaultValue); }
std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    return Store().GetString(key, defaultValue);
}
bool Prefs::HasKey(const std::string& key) { return Store().HasKey(key); }
void Prefs::SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
void Prefs::SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
void Prefs::SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
void Prefs::DeleteKey(const std::string& key) { Store().DeleteKey(key); }

bool Prefs::Save() {
    Engine& engine = Engine::Current();
    const bool ok = engine.Store().Save();
    // Logged before the event is raised, so LastError() still holds this save's reason even if an
    // observer saves again.
    if (!ok) Log::Error("Saving the key-value store failed: " + engine.Store().LastError());
    // Raised after a failed save as well, with false.
    engine.OnStoreSaved().Raise(ok);
    return ok;
}

}  // namespace engine
