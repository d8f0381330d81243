#pragma once
// How a component pool is built: what it copies, how many up front, whether it may grow, and
// where the copies wait while unused.

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"

namespace tmpl {

struct PoolSettings {
    std::string name = "PooledObject";     // name of every copy
    engine::Prefab templateObject;          // the object to copy
    int size = 10;                          // copies made when the pool is built
    bool autoSizeIncrement = true;          // make more copies when all are in use
    engine::Ref<engine::SceneObject> objectsContainer;  // parent of the copies; none: scene root
};

}  // namespace tmpl
