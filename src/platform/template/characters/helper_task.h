#pragma once
// Work a helper can take: a task names the state it is done in and what it is done on. The
// helper that took a task holds it until it unlinks it.

#include <memory>

#include "platform/engine/object.h"
#include "platform/template/characters/helper_state_type.h"

namespace tmpl {

class HelperBehavior;
class FishingPlace;
class ConstructionPoint;

class HelperTask {
public:
    virtual ~HelperTask() = default;
    virtual HelperStateType StateType() const = 0;

    bool isActive = true;                      // false: the work is no longer wanted
    engine::Ref<HelperBehavior> linkedHelper;  // who holds it; none: free to take

    bool IsAvailable() const { return isActive && !linkedHelper; }
};

class FishingTask : public HelperTask {
public:
    explicit FishingTask(engine::Ref<FishingPlace> place) : fishingPlace(std::move(place)) {}
    HelperStateType StateType() const override { return HelperStateType::Fishing; }
    engine::Ref<FishingPlace> fishingPlace;
};

class ConstructionTask : public HelperTask {
public:
    explicit ConstructionTask(engine::Ref<ConstructionPoint> point) : constructionPoint(std::move(point)) {}
    HelperStateType StateType() const override { return HelperStateType::Building; }
    engine::Ref<ConstructionPoint> constructionPoint;
};

}  // namespace tmpl
