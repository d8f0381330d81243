#pragma once
// Loads the current world: the step the main menu takes when the player presses play, and
// the one the game takes on a world change. Class-level.
//
// Building a world's content is the world's own business; whoever owns it plugs that in as
// the world builder. Without one, a load is still counted and announced, so the flow around
// it (pages, overlay) runs the same.

#include <functional>

#include "platform/engine/event.h"

namespace tmpl {

class LevelLoader {
public:
    using WorldBuilder = std::function<void(int worldIndex)>;

    static int CurrentWorldIndex();
    // A negative index is logged and ignored.
    static void SetCurrentWorldIndex(int index);

    // Builds the current world (through the world builder, if any), then raises the notice.
    static void LoadCurrentWorld();
    static void SetWorldBuilder(WorldBuilder builder);

    // Raised after every load with the loaded world's index.
    static engine::Event<int>& OnWorldLoaded();
    static int LoadCount();
    // The index of the world last loaded; -1 before the first load.
    static int LoadedWorldIndex();

    // Public for ClassState; use the static operations.
    LevelLoader() = default;

private:
    static LevelLoader& Class();

    int currentWorld_ = 0;
    int loadedWorld_ = -1;
    int loadCount_ = 0;
    WorldBuilder builder_;
    engine::Event<int> loaded_;
};

}  // namespace tmpl
