#pragma once
// A fresh app (with the simulated analytics, which the ad code reports to) with a skins
// controller in the scene and a record of every skin notice.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/player_skins_controller.h"
#include "gameplay/player_skins_database.h"
#include "platform/engine/scene_object.h"
#include "support/game_fixture.h"

class SkinsTest : public GameTest {
protected:
    using Strings = std::vector<std::string>;

    // A database with one skin per id, in order; each model names its object after the skin.
    static std::shared_ptr<PlayerSkinsDatabase> Database(const Strings& ids) {
        auto database = std::make_shared<PlayerSkinsDatabase>();
        for (const auto& id : ids) {
            database->skins.push_back({[id](engine::SceneObject& root) { root.SetName("model " + id); }, id});
        }
        return database;
    }

    PlayerSkinsController& Controller(std::shared_ptr<PlayerSkinsDatabase> database) {
        auto& controller = E().CreateObject("skins controller").AddComponent<PlayerSkinsController>();
        controller.database = std::move(database);
        return controller;
    }

    // The game's initialisation of the skins, watched from before it starts.
    PlayerSkinsController& StartSkins(const Strings& ids = {"A", "B", "C"}) {
        Watch();
        auto& controller = Controller(Database(ids));
        controller.Initialise();
        return controller;
    }

    // Records "unlocked B", "selected B", ... for this run's notices.
    void Watch() {
        PlayerSkinsController::SkinUnlocked().Subscribe(PlayerSkinsController::SkinCallback::FromCallable(
            this, [this](const PlayerSkinData& skin) { notices.push_back("unlocked " + skin.ID()); }));
        PlayerSkinsController::SkinSelected().Subscribe(PlayerSkinsController::SkinCallback::FromCallable(
            this, [this](const PlayerSkinData& skin) { notices.push_back("selected " + skin.ID()); }));
    }

    static std::string ActiveId() {
        auto skin = PlayerSkinsController::GetActiveSkin();
        return skin ? skin->ID() : "(none)";
    }

    // What storage (not just memory) holds under a key.
    std::optional<engine::StoredValue> Saved(const std::string& key) const {
        const auto& saved = store->SavedSnapshot();
        auto it = saved.find(key);
        if (it == saved.end()) return std::nullopt;
        return it->second;
    }

    Strings notices;
};
