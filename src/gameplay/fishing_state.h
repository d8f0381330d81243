#pragma once
// Helper state for a fishing task: walk to the fishing place, fish while fish remain, and give
// the helper back when the place is empty or can't be reached.

#include "platform/engine/object.h"
#include "platform/template/characters/helper_state.h"
#include "platform/template/world/fishing_place.h"

class FishingState : public tmpl::HelperState {
public:
    explicit FishingState(tmpl::HelperBehavior& target);

    void OnStart() override;
    void OnUpdate() override;
    void OnEnd() override;

    const engine::Ref<tmpl::FishingPlace>& GetFishingPlace() const { return fishingPlace; }
    bool IsGathering() const { return isGathering; }

private:
    void OnResourceReached();

    engine::Ref<tmpl::FishingPlace> fishingPlace;  // kept after the state ends
    bool isGathering = false;
};
