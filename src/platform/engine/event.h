#pragma once
// Multicast callbacks for the main thread: subscribe, unsubscribe, raise.

#include <algorithm>
#include <vector>

#include "platform/engine/delegate.h"

namespace engine {

template <class... A>
class Event {
public:
    using Handler = Delegate<void(A...)>;

    void Subscribe(Handler handler) {
        if (handler) handlers_.push_back(std::move(handler));
    }
    // Removes the most recently added equal handler; does nothing when there is none.
    void Unsubscribe(const Handler& handler) {
        auto it = std::find(handlers_.rbegin(), handlers_.rend(), handler);
        if (it != handlers_.rend()) handlers_.erase(std::next(it).base());
    }
    // Replaces every handler with this one (an assignment rather than an addition).
    void Set(Handler handler) {
        handlers_.clear();
        Subscribe(std::move(handler));
    }
    void Clear() { handlers_.clear(); }

    // Calls the handlers present when the raise began, in subscription order; a handler that
    // subscribes or unsubscribes during the raise changes the next raise only.
    void Raise(A... args) const {
        if (handlers_.empty()) return;
        const auto snapshot = handlers_;
        for (const auto& handler : snapshot) handler(args...);
    }

    bool Empty() const { return handlers_.empty(); }
    size_t Count() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

}  // namespace engine
