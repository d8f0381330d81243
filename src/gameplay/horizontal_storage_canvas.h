#pragma once
// The world-space panel above a storage: what it holds as a row of resource indicators, or an
// empty-storage badge reading 0 out of its capacity. Every storage canvas borrows its
// indicators from one shared pool.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/pool/component_pool.h"
#include "platform/template/resources/resource.h"
#include "platform/template/ui/simple_resource_indicator.h"
#include "platform/template/ui/world_space_canvas.h"

class HorizontalStorageCanvas : public tmpl::WorldSpaceCanvas {
public:
    using IndicatorsPool = tmpl::ComponentPool<tmpl::SimpleResourceIndicator>;

    // Set in the scene.
    engine::Prefab resourceIndicatorTemplate;
    engine::Ref<engine::SceneObject> indicatorsContainer;  // a horizontal layout is expected on it
    engine::Ref<engine::SceneObject> emptyStorageIndicator;
    engine::Ref<engine::TextLabel> emptyStorageText;

    // Shows `data` in list order; `capacity` is only for the empty badge.
    void SetData(const tmpl::ResourcesList& data, int capacity);
    // Gives every shown indicator back and empties the row.
    void Clear();

    const std::vector<engine::Ref<tmpl::SimpleResourceIndicator>>& Indicators() const { return indicators; }
    // The pool every storage canvas shares; null until the first canvas is created.
    static IndicatorsPool* SharedIndicatorsPool();

protected:
    void OnCreate() override;

private:
    std::vector<engine::Ref<tmpl::SimpleResourceIndicator>> indicators;
};
