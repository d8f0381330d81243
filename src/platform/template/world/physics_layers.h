#pragma once
// The layers the template puts its scene objects on, so that triggers and queries can tell
// the player and the helpers from the rest of the world.

namespace tmpl {

struct PhysicsLayers {
    static constexpr int Default = 0;
    static constexpr int Ground = 3;
    // The player and the helper characters.
    static constexpr int Character = 6;
    static constexpr int Enemy = 7;
    static constexpr int Interactable = 8;
};

}  // namespace tmpl
