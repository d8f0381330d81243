#pragma once
// A multicast event whose subscriptions may come from any thread at once.
//
// The handler list is immutable once published: a subscription copies the list, adds to the
// copy and swaps it in by compare-and-swap, retrying when another thread won. A raise loads
// the current list once and invokes it; it takes no reference count, because raises are
// frequent and subscriptions rare. Replaced lists are retired onto a lock-free stack and
// freed when the event is destroyed (at the end of the run), so a raise in flight on another
// thread never sees its list freed.

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/engine/delegate.h"

namespace engine {

template <class... A>
class ConcurrentEvent {
public:
    using Handler = Delegate<void(A...)>;

    ConcurrentEvent() : head_(new List{}) {}
    ~ConcurrentEvent() {
        delete head_.load(std::memory_order_acquire);
        Retired* node = retired_.load(std::memory_order_acquire);
        while (node) {
            Retired* next = node->next;
            delete node->list;
            delete node;
            node = next;
        }
    }
    ConcurrentEvent(const ConcurrentEvent&) = delete;
    ConcurrentEvent& operator=(const ConcurrentEvent&) = delete;

    void Subscribe(const Handler& handler) {
        if (!handler) return;
        Update([&](std::vector<Handler>& handlers) {
            handlers.push_back(handler);
            return true;
        });
    }
    // Removes the most recently added equal handler.
    void Unsubscribe(const Handler& handler) {
        Update([&](std::vector<Handler>& handlers) {
            auto it = std::find(handlers.rbegin(), handlers.rend(), handler);
            if (it == handlers.rend()) return false;
            handlers.erase(std::next(it).base());
            return true;
        });
    }

    void Raise(A... args) const {
        const List* list = head_.load(std::memory_order_acquire);
        for (const auto& handler : list->handlers) handler(args...);
    }

    size_t Count() const { return head_.load(std::memory_order_acquire)->handlers.size(); }

private:
    struct List {
        std::vector<Handler> handlers;
    };
    struct Retired {
        const List* list;
        Retired* next;
    };

    template <class Change>
    void Update(Change change) {
        const List* current = head_.load(std::memory_order_acquire);
        for (;;) {
            auto* next = new List{current->handlers};
            if (!change(next->handlers)) {
                delete next;
                return;
            }
            if (head_.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
                Retire(current);
                return;
            }
            delete next;  // lost the race: `current` now holds the winner's list; try again on it
        }
    }

    void Retire(const List* list) {
        auto* node = new Retired{list, retired_.load(std::memory_order_relaxed)};
        while (!retired_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
        }
    }

    std::atomic<const List*> head_;
    std::atomic<Retired*> retired_{nullptr};
};

}  // namespace engine
