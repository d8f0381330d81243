#pragma once
// An object in a scene: a name, an active flag, a layer, a transform, a parent and children,
// and components.

#include <memory>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/block_pool.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/transform.h"

namespace engine {

class Engine;

class SceneObject : public Object {
public:
    // Its components in the order they were added (the list's memory comes from the pool).
    using ComponentList = std::vector<std::unique_ptr<Component>, BlockPoolAllocator<std::unique_ptr<Component>>>;

    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    const std::string& GetName() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int GetLayer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    // Its own flag, whatever its parents.
    bool ActiveSelf() const { return activeSelf_; }
    // Active when it and all its parents are (kept up to date as flags and parents change).
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    SceneObject* GetParent() const { return parent_; }
    const std::vector<SceneObject*>& GetChildren() const { return children_; }
    void SetParent(SceneObject* parent);

    // Adds a component; on an active object its OnCreate and OnEnable run before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    // First component of the type that is not being destroyed, or null.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->flags_.destroyPending) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_) {
            if (c->flags_.destroyPending) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
        }
        return found;
    }
    // This object's component or the first in its children, depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* child : children_) {
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    const ComponentList& Components() const { return components_; }

    Engine& GetEngine() const { return engine_; }
    bool IsDestroyPending() const { return destroyPending_; }
    bool IsKeptAcrossLoads() const { return keepAcrossLoads_; }

private:
    friend class Engine;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    // Brings components in line with the object's state after an activation change.
    void PropagateActivation(bool nowActive);
    void CreateAndEnable(Component& component);
    void Disable(Component& component);
    // Recomputes the cached hierarchy flag of this object and everything under it.
    void RefreshActiveInHierarchy();

    Engine& engine_;
    std::string name_;
    int layer_ = 0;
    Transform transform_;
    uint64_t order_ = 0;  // creation order within the run: the engine's object order
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool childrenToForget_ = false;  // some children are being destroyed

    bool keepAcrossLoads_ = false;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    ComponentList components_;
};

}  // namespace engine
