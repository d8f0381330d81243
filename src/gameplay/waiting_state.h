#pragma once
// Helper state that only halts the helper. It never finishes on its own; a machine set up to
// keep a helper standing still enters it.

#include "platform/template/characters/helper_state.h"

class WaitingState : public tmpl::HelperState {
public:
    explicit WaitingState(tmpl::HelperBehavior& target);

    void OnStart() override;
    void OnUpdate() override {}
    void OnEnd() override {}
};
