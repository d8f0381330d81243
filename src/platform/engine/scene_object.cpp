#include "platform/engine/scene_object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    for (auto& c : components_) c->MarkDead();
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) return false;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool wasActive = ActiveInHierarchy();
    activeSelf_ = active;
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) return;
    const bool wasActive = ActiveInHierarchy();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    const bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    engine_.toStart_.push_back(&c);
    if (ActiveInHierarchy() && !destroyPending_) CreateAndEnable(c);
}

void SceneObject::PropagateActivation(bool nowActive) {
    // Hooks may add components or children; walk by index over what is there now.
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.destroyPending_) continue;
        if (nowActive) {
            if (ActiveInHierarchy()) CreateAndEnable(c);
        } else {
            Disable(c);
            // A routine ends when its owner's object goes inactive.
            engine_.StopRoutinesOf(c);
        }
    }
    const std::vector<SceneObject*> children = children_;
    for (SceneObject* child : children) {
        if (child->activeSelf_) child->PropagateActivation(nowActive);
    }
}

void SceneObject::CreateAndEnable(Component& c) {
    if (!c.created_) {
        c.created_ = true;
        c.OnCreate();
        // OnCreate may have deactivated the object, disabled or destroyed the component.
        if (c.destroyPending_ || !ActiveInHierarchy()) return;
    }
    if (c.enabled_ && !c.live_) {
        c.live_ = true;
        c.OnEnable();
    }
}

void SceneObject::Disable(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    c.OnDisable();
}

}  // namespace engine
