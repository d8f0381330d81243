#pragma once
// A world: the root of the objects of one playable map. It links, loads and unloads the world
// elements among its children.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/template/world/world_element.h"

namespace tmpl {

class WorldBehavior : public engine::Component {
public:
    // Finds the elements on this object and its children (inactive ones too), orders them by
    // their initialisation order and links each to this world.
    void Init();
    // OnWorldLoaded / OnWorldUnloaded on every element, in initialisation order.
    void Load();
    void Unload();

    bool IsLoaded() const { return loaded_; }
    size_t ElementCount() const { return elements_.size(); }

private:
    struct Element {
        engine::Ref<engine::Component> component;  // to tell whether it still exists
        WorldElement* element = nullptr;
    };
    template <class F>
    void ForEachElement(F f);

    std::vector<Element> elements_;
    bool loaded_ = false;
};

}  // namespace tmpl
