/*
 * Keeps the current world apart from the last loaded one: setting the index only records it, and
 * LoadCurrentWorld builds, updates the load records and raises the notice, in that order.
 */
#include "platform/template/levels/level_loader.h"

#include <string>

#include "platform/engine/class_state.h"
#include "platform/engine/log.h"

namespace tmpl {

LevelLoader& LevelLoader::Class() { return engine::ClassState<LevelLoader>::Get(); }

int LevelLoader::CurrentWorldIndex() { return Class().currentWorld_; }

void LevelLoader::SetCurrentWorldIndex(int index) {
    if (index < 0) {
        engine::Log::Error("There is no world " + std::to_string(index) + "; the current world stays " +
                           std::to_string(Class().currentWorld_));
        return;
    }
    Class().currentWorld_ = index;
}

void LevelLoader::LoadCurrentWorld() {
    LevelLoader& loader = Class();
    // Fixed for the whole load: if the builder makes world 3 current while world 2 is built, the
    // records and the notice still say 2.
    const int index = loader.currentWorld_;
    // The builder may run game code that asks for the current world again; copy it first.
    const WorldBuilder builder = loader.builder_;
    if (builder) builder(index);
    loader.loadedWorld_ = index;
    ++loader.loadCount_;
    // Raised last, so listeners read a LoadCount that includes this load.
    loader.loaded_.Raise(index);
}

void LevelLoader::SetWorldBuilder(WorldBuilder builder) { Class().builder_ = std::move(builder); }

engine::Event<int>& LevelLoader::OnWorldLoaded() { return Class().loaded_; }

int LevelLoader::LoadCount() { return Class().loadCount_; }

int LevelLoader::LoadedWorldIndex() { return Class().loadedWorld_; }

}  // namespace tmpl
