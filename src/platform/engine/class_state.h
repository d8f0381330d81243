#pragma once
// Class-level (static) state of game classes that lives for one run of the app.
//
// A fresh process starts with fresh statics; here one process runs many apps one after the
// other (every test constructs its own Engine), so class-level state is held by the running
// Engine and dropped with it. `ClassState<T>::Get()` returns this run's T, creating it on
// first use; the next Engine starts with a new one.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// Owns the class-level states of one run; the Engine holds one and clears it when it ends.
class ClassStateRegistry {
public:
    ~ClassStateRegistry() { Clear(); }
    // Keeps `state` for this run; `detach` forgets the cached pointer when the run ends.
    void Adopt(std::shared_ptr<void> state, std::function<void()> detach);
    // Destroys the states in reverse order of creation.
    void Clear();

private:
    struct Entry {
        std::shared_ptr<void> state;
        std::function<void()> detach;
    };
    std::vector<Entry> entries_;
};

ClassStateRegistry& CurrentClassStateRegistry();  // of the running Engine; aborts without one

// Held while a class state is created or the registry changes. Recursive, because a state's
// constructor may touch another class state.
std::recursive_mutex& ClassStateLock();

template <class T>
class ClassState {
public:
    // The present-state path is one atomic load. The first use may come from any thread (an
    // SDK thread subscribing to the ad hub): creation takes the class-state lock and looks
    // again, so racing first uses all get the one state.
    static T& Get() {
        T* state = slot_.load(std::memory_order_acquire);
        return state ? *state : Create();
    }

private:
    static T& Create() {
        std::lock_guard lock(ClassStateLock());
        if (T* existing = slot_.load(std::memory_order_acquire)) return *existing;
        auto state = std::make_shared<T>();
        T* raw = state.get();
        CurrentClassStateRegistry().Adopt(std::move(state), [] { slot_.store(nullptr, std::memory_order_release); });
        slot_.store(raw, std::memory_order_release);
        return *raw;
    }

    static inline std::atomic<T*> slot_{nullptr};
};

}  // namespace engine
