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

// What starting, stopping and finding a routine and reporting its errors need of it. The
// engine keeps these in a pool and reuses them; `serial` changes with every use, so a
// handle to an ended routine never finds a new one. They outlive the routine's frame until
// the engine clears the ended routines away.
struct RoutineBooks {
    Component* owner = nullptr;
    RoutineState* state = nullptr;  // in the routine's frame; null once the frame is gone
    std::function<bool()> condition;
    std::exception_ptr error;
    uint64_t serial = 0;  // 0 while the record is free
    uint32_t index = 0;   // place in the engine's pool
    bool over = false;    // finished or stopped
    // The owner's routines, in the order they were started.
    RoutineBooks* prevOfOwner = nullptr;
    RoutineBooks* nextOfOwner = nullptr;
};

// What each frame's resume step reads of a routine. It lives in the routine's promise, so
// that a resume touches the coroutine frame it runs anyway and nothing else: a small frame
// and its state share one cache line.
struct RoutineState {
    double waitStart = 0.0;
    float waitSeconds = 0.0f;  // as the wait was given
    uint32_t books = 0;        // index of the routine's books in the engine's pool
    uint32_t slot = 0;         // place in the engine's list of routines
    WaitKind wait = WaitKind::None;
    bool running : 1 = false;
    bool stopped : 1 = false;
    bool finished : 1 = false;
    bool ownerLeaving : 1 = false;  // the owner is marked for destruction: no more resumes
    bool hasCondition : 1 = false;  // the books hold a condition
    // Started during a frame before that frame's resume step: its first wait ends on a
    // later frame, so the step passes it over once.
    bool fresh : 1 = false;
};

// The coroutine type of a routine body. Move-only; hand it to Component::StartRoutine.
class Routine {
public:
    struct promise_type {
        RoutineState state;

        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state.finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();
        // Frames come from the block pool: starting a routine costs no heap allocation
        // once a routine of that size has ended before.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();  // a never-started routine's frame goes with it

    Handle Release() { return std::exchange(handle_, nullptr); }

    // The frame a routine's state lives in.
    static Handle FrameOf(RoutineState& state) {
        return Handle::from_promise(*reinterpret_cast<promise_type*>(&state));
    }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};
// FrameOf relies on the state being the promise's first and only member.
static_assert(sizeof(Routine::promise_type) == sizeof(RoutineState));

// What StartRoutine returns; stop a routine with it. Copyable, empty by default. It names
// the routine by its record in the running engine, so it costs nothing to keep or copy.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(uint32_t index, uint64_t serial) : index_(index), serial_(serial) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    // The routine's books while the running engine keeps them, else null.
    RoutineBooks* Find() const;

private:
    uint32_t index_ = 0;
    uint64_t serial_ = 0;
};

namespace detail {
template <class P>
RoutineState& StateOf(std::coroutine_handle<P> h) {
    return h.promise().state;
}
// Rare paths of a wait, apart from the inline ones: they reach the running engine.
const Clock& RoutineClock();
void ClearCondition(RoutineState& state);
void SetCondition(RoutineState& state, const std::function<bool()>& condition);

// Inline: every resume ends in one.
inline void BeginWait(RoutineState& state, WaitKind kind) {
    state.wait = kind;
    if (state.hasCondition) [[unlikely]] ClearCondition(state);
}
inline void BeginTimedWait(RoutineState& state, WaitKind kind, float seconds) {
    const Clock& clock = RoutineClock();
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
        detail::SetCondition(state, condition);
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
