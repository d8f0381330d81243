#include "platform/engine/class_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/engine.h"

namespace engine {

std::recursive_mutex& ClassStateLock() {
    static std::recursive_mutex lock;
    return lock;
}

void ClassStateRegistry::Adopt(std::shared_ptr<void> state, std::function<void()> detach) {
    std::lock_guard lock(ClassStateLock());
    entries_.push_back({std::move(state), std::move(detach)});
}

void ClassStateRegistry::Clear() {
    // A state's destructor may touch other class states, so detach and free one at a time,
    // newest first; the lock is not held while a state is freed (its destructor may wait for
    // a thread that is creating another state).
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(ClassStateLock());
            if (entries_.empty()) return;
            entry = std::move(entries_.back());
            entries_.pop_back();
            entry.detach();
        }
        entry.state.reset();
    }
}

ClassStateRegistry& CurrentClassStateRegistry() {
    if (!Engine::HasCurrent()) {
        std::fputs("class-level state used with no running Engine\n", stderr);
        std::abort();
    }
    return Engine::Current().ClassStates();
}

}  // namespace engine
