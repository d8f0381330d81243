#include "platform/engine/class_state.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/engine.h"

namespace engine {

void ClassStateRegistry::Adopt(std::shared_ptr<void> state, std::function<void()> detach) {
    entries_.push_back({std::move(state), std::move(detach)});
}

void ClassStateRegistry::Clear() {
    // A state's destructor may touch other class states, so detach and free one at a time,
    // newest first.
    while (!entries_.empty()) {
        Entry entry = std::move(entries_.back());
        entries_.pop_back();
        entry.detach();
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
