#pragma once
// The small per-device record kept between runs: the number of app starts and a remove-ads
// flag, stored as JSON text under "user_data" in the key-value store.

#include <cstdint>

struct UserData {
    int32_t sessionCount = 0;
    bool removedAds = false;

    // Loads the record unless it is loaded already (always when forced) and counts the
    // session. Returns whether it loaded.
    static bool Load(bool forceReload);
    // Writes `current` to the store and flushes the store; nothing before the first load.
    static void Save();
    static bool IsLoaded();
    // The record in use; a fresh record before the first load.
    static UserData& current();

    static constexpr const char* kKey = "user_data";
};
