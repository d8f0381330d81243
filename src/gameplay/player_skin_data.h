#pragma once
// One skin the player can wear: the character model it dresses the player in, and its id.
// Whether it is unlocked lives in the key-value store, so the record itself never changes.

#include <string>
#include <string_view>

#include "platform/engine/engine.h"

struct PlayerSkinData {
    // The store key of a skin is this prefix and the id, with nothing between.
    static constexpr std::string_view UnlockKeyPrefix = "SkinUnlocked_";

    // Set in the scene.
    engine::Prefab skinModel;
    std::string id;

    const std::string& ID() const { return id; }
    // The store holds the integer 1 under the unlock key; anything else is locked.
    bool IsUnlocked() const;
    std::string GetUnlockKey() const;
    // Records the skin as unlocked and writes the store to storage now.
    void Unlock() const;
};
