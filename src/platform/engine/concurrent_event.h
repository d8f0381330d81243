#pragma once
// A multicast event whose subscriptions may come from any thread at once.
//
// The handler list is immutable once published: a subscription copies the list, adds to the
// copy and swaps it in by compare-and-swap, retrying when another thread won. A raise loads
// the current list once and invokes it; it takes no reference count, because raises are
// frequent and subscriptions rare. Replaced lists are retired onto a lock-free stack and
// freed when the event is destroyed (at the end of the run), so a raise in flight on another
// thread never sees its list freed.
//
// The lifetime rule is the one of `Event` (event.h): a handler that reaches a component is
// connected with `Connect`, and the receiver keeps the `Connection`. Releasing a connection
// is safe from any thread and after the event is gone.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/engine/delegate.h"

namespace engine {

template <class... A>
class ConcurrentEvent {
public:
    using Handler = Delegate<void(A...)>;

    ConcurrentEvent() : core_(std::make_shared<Core>()) {}
    ConcurrentEvent(const ConcurrentEvent&) = delete;
    ConcurrentEvent& operator=(const ConcurrentEvent&) = delete;

    void Subscribe(const Handler& handler) {
        if (handler) core_->Add(handler, 0);
    }
    // Subscribes and returns the connection that ends the subscription.
    Connection Connect(const Handler& handler) {
        if (!handler) return {};
        const std::uint64_t id = core_->nextId.fetch_add(1, std::memory_order_relaxed);
        core_->Add(handler, id);
        return Connection(core_, id);
    }
    // Removes the most recently added equal handler.
    void Unsubscribe(const Handler& handler) {
        core_->Update([&](std::vector<Slot>& slots) {
            auto it = std::find_if(slots.rbegin(), slots.rend(), [&](const Slot& s) { return s.handler == handler; });
            if (it == slots.rend()) return false;
            slots.erase(std::next(it).base());
            return true;
        });
    }

    void Raise(A... args) const {
        const List* list = core_->head.load(std::memory_order_acquire);
        for (const auto& slot : list->slots) slot.handler(args...);
    }

    size_t Count() const { return core_->head.load(std::memory_order_acquire)->slots.size(); }

private:
    struct Slot {
        Handler handler;
        std::uint64_t id;  // 0 for a handler subscribed by value
    };
    struct List {
        std::vector<Slot> slots;
    };
    struct Retired {
        const List* list;
        Retired* next;
    };

    struct Core final : ConnectionSource {
        std::atomic<const List*> head{new List{}};
        std::atomic<Retired*> retired{nullptr};
        std::atomic<std::uint64_t> nextId{1};

        ~Core() override {
            delete head.load(std::memory_order_acquire);
            Retired* node = retired.load(std::memory_order_acquire);
            while (node) {
                Retired* next = node->next;
                delete node->list;
                delete node;
                node = next;
            }
        }

        void Add(const Handler& handler, std::uint64_t id) {
            Update([&](std::vector<Slot>& slots) {
                slots.push_back({handler, id});
                return true;
            });
        }
        void Disconnect(std::uint64_t id) override {
            Update([id](std::vector<Slot>& slots) { return std::erase_if(slots, [id](const Slot& s) { return s.id == id; }) > 0; });
        }

        template <class Change>
        void Update(Change change) {
            const List* current = head.load(std::memory_order_acquire);
            for (;;) {
                auto* next = new List{current->slots};
                if (!change(next->slots)) {
                    delete next;
                    return;
                }
                if (head.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
                    Retire(current);
                    return;
                }
                delete next;  // lost the race: `current` now holds the winner's list; try again on it
            }
        }

        void Retire(const List* list) {
            auto* node = new Retired{list, retired.load(std::memory_order_relaxed)};
            while (!retired.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
            }
        }
    };

    std::shared_ptr<Core> core_;
};

}  // namespace engine
