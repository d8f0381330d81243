/*
 * Reads and writes a skin's unlocked flag straight in the preferences store, with no copy kept
 * here.
 */
#include "gameplay/player_skin_data.h"

#include "platform/engine/prefs.h"

bool PlayerSkinData::IsUnlocked() const { return engine::Prefs::GetInt(GetUnlockKey(), 0) == 1; }

std::string PlayerSkinData::GetUnlockKey() const { return std::string(UnlockKeyPrefix) + id; }

void PlayerSkinData::Unlock() const {
    engine::Prefs::SetInt(GetUnlockKey(), 1);
    engine::Prefs::Save();
}
