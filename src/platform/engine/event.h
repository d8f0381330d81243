#pragma once
// Multicast callbacks for the main thread: subscribe, unsubscribe, raise.
//
// The lifetime rule: a handler that reaches a component (or anything else that can go before
// the event) is connected with `Connect`, and the receiver keeps the returned `Connection` as
// a member, so the subscription ends with the receiver whether or not it was ever created,
// enabled or started. `Subscribe`/`Unsubscribe` by an equal handler stay for handlers that
// reach nothing that can die first (free functions, a test's local listener).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/engine/delegate.h"

namespace engine {

template <class... A>
class Event {
public:
    using Handler = Delegate<void(A...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Subscribe(Handler handler) {
        if (handler) Slots().push_back({std::move(handler), 0});
    }
    // Subscribes and returns the connection that ends the subscription; an empty handler
    // gives an empty connection.
    Connection Connect(Handler handler) {
        if (!handler) return {};
        auto& core = Core();
        const std::uint64_t id = core.nextId++;
        core.slots.push_back({std::move(handler), id});
        return Connection(core_, id);
    }
    // Removes the most recently added equal handler; does nothing when there is none.
    void Unsubscribe(const Handler& handler) {
        if (!core_) return;
        auto& slots = core_->slots;
        auto it = std::find_if(slots.rbegin(), slots.rend(), [&](const Slot& s) { return s.handler == handler; });
        if (it != slots.rend()) slots.erase(std::next(it).base());
    }
    // Replaces every handler with this one (an assignment rather than an addition).
    void Set(Handler handler) {
        Clear();
        Subscribe(std::move(handler));
    }
    void Clear() {
        if (core_) core_->slots.clear();
    }

    // Calls the handlers present when the raise began, in subscription order; a handler that
    // subscribes or unsubscribes during the raise changes the next raise only.
    void Raise(A... args) const {
        if (!core_ || core_->slots.empty()) return;
        const auto snapshot = core_->slots;
        for (const auto& slot : snapshot) slot.handler(args...);
    }

    bool Empty() const { return Count() == 0; }
    size_t Count() const { return core_ ? core_->slots.size() : 0; }

private:
    struct Slot {
        Handler handler;
        std::uint64_t id;  // 0 for a handler subscribed by value
    };
    struct List final : ConnectionSource {
        std::vector<Slot> slots;
        std::uint64_t nextId = 1;
        void Disconnect(std::uint64_t id) override {
            std::erase_if(slots, [id](const Slot& s) { return s.id == id; });
        }
    };

    // Made at the first subscription: most events of a scene are never subscribed to.
    List& Core() {
        if (!core_) core_ = std::make_shared<List>();
        return *core_;
    }
    std::vector<Slot>& Slots() { return Core().slots; }

    std::shared_ptr<List> core_;
};

}  // namespace engine
