#pragma once
// Helper state for a construction task: walk to the edge of the site, face it, work until it
// is built, and give the helper back when it is built or the task is no longer active.

#include "platform/engine/object.h"
#include "platform/template/characters/helper_state.h"
#include "platform/template/world/construction_point.h"

class BuildingState : public tmpl::HelperState {
public:
    explicit BuildingState(tmpl::HelperBehavior& target);

    void OnStart() override;
    void OnUpdate() override;
    void OnEnd() override;

    const engine::Ref<tmpl::ConstructionPoint>& GetTargetConstructionPoint() const { return targetConstructionPoint; }

private:
    void OnBuildingReached();

    engine::Ref<tmpl::ConstructionPoint> targetConstructionPoint;
};
