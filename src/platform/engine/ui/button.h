#pragma once
// A button: click listeners and a click helper that presses it as a player would.

#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;

    // Listeners run in the order added.
    void AddClickListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllClickListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    // Presses the button: nothing happens unless it is interactable, active and enabled.
    bool Click() {
        if (!interactable || !IsActiveAndEnabled()) return false;
        const auto snapshot = listeners_;
        for (const auto& listener : snapshot) listener();
        return true;
    }

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
