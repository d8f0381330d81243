/*
 * Keeps the cached hierarchy flags and the components' live state in step as objects are switched,
 * moved or given components. A change first refreshes the flags of the whole subtree, and only
 * then are hooks run, so a hook sees the new state everywhere. Hooks may change the tree again,
 * hence the repeated tests.
 */
#include "platform/engine/scene_object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), order_(engine.NextObjectOrder()) {}

SceneObject::~SceneObject() {
    // All are marked before the first is freed, so a Ref to a sibling already tests as absent in a
    // component's destructor.
    for (auto& c : components_) c->MarkDead();
}

void SceneObject::RefreshActiveInHierarchy() {
    const bool active = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    // Children derive their flag from this one and their own, so if it stays the same nothing
    // below can change.
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    for (SceneObject* child : children_) child->RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool wasActive = ActiveInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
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
    RefreshActiveInHierarchy();
    const bool nowActive = ActiveInHierarchy();
    // Moving between two active parents runs no hooks.
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The links and order are set before any hook can use them. On an inactive object, OnCreate
    // waits for the first activation.
    c.object_ = this;
    c.transform_ = &transform_;
    c.order_ = engine_.NextComponentOrder();
    components_.push_back(std::move(component));
    engine_.Index(c);
    if (ActiveInHierarchy() && !destroyPending_) CreateAndEnable(c);
}

void SceneObject::PropagateActivation(bool nowActive) {
    // Hooks may add components or children; walk by index over what is there now.
    const size_t count = components_.size();
    for (size_t i = 0; i < count && i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.flags_.destroyPending) continue;
        if (nowActive) {
            if (ActiveInHierarchy()) CreateAndEnable(c);
        } else {
            Disable(c);
            // A routine ends when its owner's object goes inactive.
            engine_.StopRoutinesOf(c);
        }
    }
    // A copy, since hooks may reparent children during the walk.
    const std::vector<SceneObject*> children = children_;
    for (SceneObject* child : children) {
        // A child switched off itself was inactive before and still is.
        if (child->activeSelf_) child->PropagateActivation(nowActive);
    }
}

void SceneObject::CreateAndEnable(Component& c) {
    if (!c.created_) {
        // Set first, so that a nested activation from OnCreate does not run it twice.
        c.created_ = true;
        c.OnCreate();
        // OnCreate may have deactivated the object, disabled or destroyed the component.
        if (c.flags_.destroyPending || !ActiveInHierarchy()) return;
    }
    // If OnCreate switched the object off and on, the nested call has already made the component
    // live.
    if (c.enabled_ && !c.flags_.live) {
        c.flags_.live = true;
        engine_.BecameLive(c);
        c.OnEnable();
    }
}

void SceneObject::Disable(Component& c) {
    if (!c.flags_.live) return;
    c.flags_.live = false;
    engine_.StoppedBeingLive();
    c.OnDisable();
}

}  // namespace engine
