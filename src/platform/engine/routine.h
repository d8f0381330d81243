#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine LoadingView::StartupRoutine() {
//       co_await WaitForSeconds(4.0f);                           // game seconds
//       co_await WaitUntil([] { return AdsUtility::IsInitiated(); });
//       co_await WaitForRealSeconds(0.25f);                       // wall-clock seconds
//       co_await NextFrame();
//   }
//   auto handle = StartRoutine(StartupRoutine());   // runs the body up to its first wait
//
// A wait is over on a later frame than the one it began in: game-second waits stand still
// while the time scale is 0; a condition is tested when the wait begins and then once per
// frame. A routine ends when it returns, when it is stopped by its handle, when its owner is
// destroyed and when its owner's object is deactivated. Stopping a routine from inside its
// own body lets the body run on to its next wait, where it ends.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <cstddef>
#include <utility>

#include "platform/engine/clock.h"

namespace engine {

class Component;

enum class WaitKind : uint8_t { None, GameSeconds, RealSeconds, NextFrame, Until };

struct RoutineState;

// What starting, stopping and finding a routine and reporting its errors need of it: kept
// apart from what each frame's resume step reads, so that the resume step's records lie
// one cache line after another.
struct RoutineBooks {
    Component* owner = nullptr;
    std::function<bool()> condition;
    std::exception_ptr error;
    uint64_t serial = 0;  // 0 while the record is free
    // The owner's routines, in the order they were started.
    RoutineState* prevOfOwner = nullptr;
    RoutineState* nextOfOwner = nullptr;
};

// Scheduler-side record of one routine: what the resume step reads, in one cache line. The
// engine keeps these in a pool and reuses them; `serial` changes with every use, so a
// handle to an ended routine never finds a new one.
struct alignas(64) RoutineState {
    std::coroutine_handle<> handle;
    WaitKind wait = WaitKind::None;
    bool running = false;
    bool stopped = false;
    bool finished = false;
    bool ownerLeaving = false;  // the owner is marked for destruction: no more resumes
    bool hasCondition = false;  // `books->condition` holds one
    uint32_t index = 0;         // place in the engine's pool
    double waitStart = 0.0;
    double waitSeconds = 0.0;
    int64_t waitFrame = 0;
    const Clock* clock = nullptr;  // the engine's, for the waits
    RoutineBooks* books = nullptr;  // the rest of the record, made with it

    void Destroy();  // frees the coroutine frame; never while it runs
};
static_assert(sizeof(RoutineState) == 64);

// The coroutine type of a routine body. Move-only; hand it to Component::StartRoutine.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;  // the engine's record, once started

        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() {}
        void unhandled_exception();
        // Frames come from the block pool: starting a routine costs no heap allocation
        // once a routine of that size has ended before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();  // a never-started routine's frame goes with it

    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, nullptr); }

private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// What StartRoutine returns; stop a routine with it. Copyable, empty by default. It names
// the routine by its record in the running engine, so it costs nothing to keep or copy.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(uint32_t index, uint64_t serial) : index_(index), serial_(serial) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    // The routine's record while it is in the running engine's list, else null.
    RoutineState* Find() const;

private:
    uint32_t index_ = 0;
    uint64_t serial_ = 0;
};

namespace detail {
template <class P>
RoutineState& StateOf(std::coroutine_handle<P> h) {
    return *h.promise().state;
}
// Inline: every resume ends in one. The engine has already noted the frame the wait
// begins in (`waitFrame`), as it resumes a routine only within a frame.
inline void BeginWait(RoutineState& state, WaitKind kind) {
    state.wait = kind;
    if (state.hasCondition) [[unlikely]] {
        state.hasCondition = false;
        state.books->condition = nullptr;
    }
}
inline void BeginTimedWait(RoutineState& state, WaitKind kind, double seconds) {
    const Clock& clock = *state.clock;
    BeginWait(state, kind);
    state.waitSeconds = seconds;
    state.waitStart = kind == WaitKind::RealSeconds ? clock.RealTime() : clock.GameTime();
}
}  // namespace detail

// Waits a number of game seconds (scaled by the time scale).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::BeginTimedWait(detail::StateOf(h), WaitKind::GameSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Waits a number of real (wall-clock) seconds, whatever the time scale.
struct WaitForRealSeconds {
    explicit WaitForRealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::BeginTimedWait(detail::StateOf(h), WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::BeginWait(detail::StateOf(h), WaitKind::NextFrame);
    }
    void await_resume() const noexcept {}
};

// Waits until a condition holds: tested at once, then once per frame.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& state = detail::StateOf(h);
        detail::BeginWait(state, WaitKind::Until);
        state.books->condition = condition;
        state.hasCondition = true;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
