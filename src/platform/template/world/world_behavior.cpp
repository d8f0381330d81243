/*
 * Gathers the world elements at and below one object, sorts them and passes world events to them.
 * Init builds the list that Load and Unload walk, so elements added later are unknown until Init
 * runs again.
 */
#include "platform/template/world/world_behavior.h"

#include <algorithm>

#include "platform/engine/scene_object.h"

namespace tmpl {

namespace {
void Collect(engine::SceneObject& object, std::vector<engine::Component*>& out) {
    for (const auto& c : object.Components()) {
        if (!object.IsDestroyPending() && dynamic_cast<WorldElement*>(c.get())) out.push_back(c.get());
    }
    // An object's own components come before its children's, which gives the scene order that the
    // stable sort keeps for equal orders.
    for (auto* child : object.GetChildren()) Collect(*child, out);
}
}  // namespace

void WorldBehavior::Init() {
    std::vector<engine::Component*> found;
    Collect(GetSceneObject(), found);
    elements_.clear();
    for (auto* c : found) elements_.push_back({engine::Ref<engine::Component>(c), dynamic_cast<WorldElement*>(c)});
    std::stable_sort(elements_.begin(), elements_.end(), [](const Element& a, const Element& b) {
        return a.element->InitialisationOrder() < b.element->InitialisationOrder();
    });
    const engine::Ref<WorldBehavior> self(this);
    for (auto& e : elements_) e.element->SetLinkedWorldBehavior(self);
}

template <class F>
void WorldBehavior::ForEachElement(F f) {
    // Works on a copy, so a callback that runs Init and rebuilds elements_ cannot invalidate the
    // loop. The check below skips components destroyed by an earlier callback.
    const auto elements = elements_;
    for (const auto& e : elements) {
        if (e.component) f(*e.element);
    }
}

void WorldBehavior::Load() {
    loaded_ = true;
    ForEachElement([](WorldElement& e) { e.OnWorldLoaded(); });
}

void WorldBehavior::Unload() {
    loaded_ = false;
    ForEachElement([](WorldElement& e) { e.OnWorldUnloaded(); });
}

}  // namespace tmpl
