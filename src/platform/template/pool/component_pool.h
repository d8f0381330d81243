#pragma once
// Copies of one template object, handed out by their component T and reused. A copy is free
// while its object is inactive: whoever borrowed it gives it back by deactivating it.
//
// Copies belong to the scene, so they may be destroyed under the pool (a scene load, or a
// borrower's parent going away). The pool forgets those and makes new ones as needed.

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/template/pool/pool_settings.h"

namespace tmpl {

template <class T>
class ComponentPool {
public:
    explicit ComponentPool(PoolSettings settings) : settings_(std::move(settings)) {
        if (!settings_.templateObject) {
            engine::Log::Error("Pool '" + settings_.name + "' has no template object; it will hand out nothing.");
            return;
        }
        for (int i = 0; i < settings_.size; ++i) Create();
    }

    // A free copy, activated; a new one when none is free and the pool may grow (or has lost
    // copies below its size). Empty, with a log line, when it can give none.
    engine::Ref<T> GetPooledComponent() {
        Forget();
        for (const auto& item : items_) {
            if (!item->GetSceneObject().ActiveSelf()) {
                item->GetSceneObject().SetActive(true);
                return item;
            }
        }
        if (!settings_.templateObject) return {};
        if (!settings_.autoSizeIncrement && static_cast<int>(items_.size()) >= settings_.size) {
            engine::Log::Warning("Pool '" + settings_.name + "' has no free object and may not grow.");
            return {};
        }
        engine::Ref<T> item = Create();
        if (item) item->GetSceneObject().SetActive(true);
        return item;
    }

    // Deactivates every copy in use.
    void ReturnToPoolEverything() {
        Forget();
        for (const auto& item : items_) item->GetSceneObject().SetActive(false);
    }

    const PoolSettings& Settings() const { return settings_; }
    // Copies that still exist, free or in use.
    size_t ObjectCount() const {
        size_t n = 0;
        for (const auto& item : items_) n += item ? 1 : 0;
        return n;
    }
    // Copies made since the pool was built.
    int CreatedCount() const { return created_; }

private:
    engine::Ref<T> Create() {
        auto& engine = engine::Engine::Current();
        engine::SceneObject* container = settings_.objectsContainer.Get();
        engine::SceneObject& object = engine.Instantiate(settings_.templateObject, settings_.name, container);
        ++created_;
        T* component = object.GetComponentInChildren<T>(true);
        if (!component) {
            engine::Log::Error("Pool '" + settings_.name + "': the template object has no component of the pooled type.");
            engine.Destroy(object);
            return {};
        }
        object.SetActive(false);
        items_.emplace_back(component);
        return items_.back();
    }

    void Forget() {
        std::erase_if(items_, [](const engine::Ref<T>& item) { return !item || item->GetSceneObject().IsDestroyPending(); });
    }

    PoolSettings settings_;
    std::vector<engine::Ref<T>> items_;
    int created_ = 0;
};

}  // namespace tmpl
