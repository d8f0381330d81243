#pragma once
// Keeps the list of player skins, records which are unlocked and which one is worn, and
// announces unlocks and selections. The game initialises the scene's controller once; from
// then on the list, the queries and the notices are class-level, so the skin cards, the
// rewards and the player reach them without a reference. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "gameplay/player_skin_data.h"
#include "gameplay/player_skins_database.h"
#include "platform/engine/component.h"
#include "platform/engine/delegate.h"
#include "platform/engine/event.h"

class PlayerSkinsController : public engine::Component {
public:
    // Skin records are handed out shared with the database they belong to, so a holder keeps
    // them valid for as long as it needs them. Empty means none.
    using SkinRef = std::shared_ptr<const PlayerSkinData>;
    using SkinList = std::shared_ptr<const std::vector<PlayerSkinData>>;
    using SkinEvent = engine::Event<const PlayerSkinData&>;
    using SkinCallback = SkinEvent::Handler;

    static constexpr const char* SelectedSkinKey = "SelectedSkinID";

    // Set in the scene.
    std::shared_ptr<PlayerSkinsDatabase> database;

    // Takes the database's skins for this run; on a first run unlocks and puts on the first.
    void Initialise();

    // The database's own list once Initialise has accepted it; empty before.
    static SkinList availableSkins();

    // The first skin of the list with this id (ordinal equality), or none.
    static SkinRef GetSkinData(const std::string& id);
    // The skin worn: the stored selection, or the first skin when that names none of the list.
    static SkinRef GetActiveSkin();
    // Reads the store only: true for any id whose unlock key holds 1, listed or not.
    static bool IsSkinUnlocked(const std::string& id);
    static std::string GetSkinUnlockKey(const std::string& id);
    // A listed skin that is still locked is unlocked, saved and announced, then put on when
    // `selectAfter`. Anything else does nothing.
    static void UnlockSkin(const std::string& skinID, bool selectAfter);
    // Puts a listed, unlocked skin on, saves and announces it (again, if it was already worn).
    static void SelectSkin(const std::string& id);

    // Raised after an unlock and after a selection; subscribers run in subscription order,
    // inside the call that raises.
    static SkinEvent& SkinUnlocked();
    static SkinEvent& SkinSelected();

private:
    static void ActivateDefaultSkin();
};
