#pragma once
// The running engine's key-value store, as game code reaches it. Save() also tells the
// engine's observers (the trace records every write to storage).

#include <string>

namespace engine {

struct Prefs {
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    // Writes everything to storage now. A failure is logged as an error; memory keeps the values.
    static bool Save();
};

}  // namespace engine
