/*
 * Holds the skin list and both events in one class-level state, which Initialise fills and the
 * static methods read. Unlocking and selecting find the skin in the list, save the change to the
 * store and only then raise the event, so a subscriber that queries the controller sees the new
 * state. Unlocking has to come before selecting, since SelectSkin refuses a locked skin. Until
 * Initialise accepts a database, lookups give none and both actions do nothing.
 */
#include "gameplay/player_skins_controller.h"

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"
#include "platform/engine/prefs.h"
#include "platform/template/skins/player_skin_source.h"

namespace {
struct SkinsState {
    PlayerSkinsController::SkinList availableSkins;
    PlayerSkinsController::SkinEvent skinUnlocked;
    PlayerSkinsController::SkinEvent skinSelected;
};
SkinsState& State() { return engine::ClassState<SkinsState>::Get(); }
}  // namespace

void PlayerSkinsController::Initialise() {
    if (!database) {
        engine::Log::Error("Chưa gán database vào PlayerSkinsController!", this);
        return;
    }
    if (database->skins.empty()) {
        engine::Log::Error("Chưa có skin nào trong database!", this);
        return;
    }
    // The database's own array, kept alive with it, not a copy.
    State().availableSkins = SkinList(database, &database->skins);
    // The template's player dresses itself from here.
    tmpl::PlayerSkinSource::Current().activeSkinModel = [] {
        // Looked up at each call, so the template gets the skin worn at that moment, or an empty
        // prefab when there is none.
        const SkinRef active = GetActiveSkin();
        return active ? active->skinModel : engine::Prefab{};
    };

    // A stored selection stays in force, even one that names no skin of the list:
    // GetActiveSkin answers the first skin for it.
    if (engine::Prefs::GetString(SelectedSkinKey, "").empty()) ActivateDefaultSkin();
}

void PlayerSkinsController::ActivateDefaultSkin() {
    // front() needs a non-empty list, which Initialise has checked. The pointer shares ownership
    // with the list, so the record stays valid while it is held.
    const SkinRef first(State().availableSkins, &State().availableSkins->front());
    if (!first->IsUnlocked()) UnlockSkin(first->id, false);
    SelectSkin(first->id);
}

PlayerSkinsController::SkinList PlayerSkinsController::availableSkins() { return State().availableSkins; }

PlayerSkinsController::SkinRef PlayerSkinsController::GetSkinData(const std::string& id) {
    const SkinList& skins = State().availableSkins;
    if (!skins) return nullptr;
    for (const PlayerSkinData& skin : *skins) {
        if (skin.id == id) return SkinRef(skins, &skin);
    }
    return nullptr;
}

PlayerSkinsController::SkinRef PlayerSkinsController::GetActiveSkin() {
    if (SkinRef selected = GetSkinData(engine::Prefs::GetString(SelectedSkinKey, ""))) return selected;
    const SkinList& skins = State().availableSkins;
    if (!skins || skins->empty()) return nullptr;
    return SkinRef(skins, &skins->front());
}

bool PlayerSkinsController::IsSkinUnlocked(const std::string& id) {
    return engine::Prefs::GetInt(GetSkinUnlockKey(id), 0) == 1;
}

std::string PlayerSkinsController::GetSkinUnlockKey(const std::string& id) {
    return std::string(PlayerSkinData::UnlockKeyPrefix) + id;
}

void PlayerSkinsController::UnlockSkin(const std::string& skinID, bool selectAfter) {
    // Held for the whole call: the record outlives anything a subscriber does to the list.
    const SkinRef data = GetSkinData(skinID);
    if (!data) return;
    // No notice and no selection here, even with `selectAfter`; to wear a skin already unlocked,
    // call SelectSkin.
    if (data->IsUnlocked()) return;
    data->Unlock();
    State().skinUnlocked.Raise(*data);
    if (selectAfter) SelectSkin(data->id);
}

void PlayerSkinsController::SelectSkin(const std::string& id) {
    const SkinRef data = GetSkinData(id);
    if (!data) return;
    if (!data->IsUnlocked()) return;  // only unlocked skins can be worn
    engine::Prefs::SetString(SelectedSkinKey, data->id);
    engine::Prefs::Save();
    State().skinSelected.Raise(*data);
    // The template's subscribers come after this class's own and receive only the model, not the
    // record.
    tmpl::PlayerSkinSource::Current().skinSelected.Raise(data->skinModel);
}

PlayerSkinsController::SkinEvent& PlayerSkinsController::SkinUnlocked() { return State().skinUnlocked; }
PlayerSkinsController::SkinEvent& PlayerSkinsController::SkinSelected() { return State().skinSelected; }
