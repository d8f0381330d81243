#pragma once
// Base of everything the game can hand to the player as a reward (a skin, a currency pack):
// the reward system initialises it, applies it when it is earned, and asks whether the
// object offering it should be disabled, as for a reward the player already owns.

#include "platform/engine/component.h"

namespace tmpl {

class Reward : public engine::Component {
public:
    virtual void Init() {}
    virtual void ApplyReward() = 0;
    virtual bool CheckDisableState() { return false; }
};

}  // namespace tmpl
