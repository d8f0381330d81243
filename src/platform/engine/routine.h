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
#include <memory>
#include <utility>

namespace engine {

class Component;

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Until };

// Scheduler-side record of one routine. Owned by the engine's routine list.
struct RoutineState {
    std::coroutine_handle<> handle;
    Component* owner = nullptr;
    WaitKind wait = WaitKind::None;
    double waitStart = 0.0;
    double waitSeconds = 0.0;
    int64_t waitFrame = 0;
    std::function<bool()> condition;
    bool running = false;
    bool stopped = false;
    bool finished = false;
    std::exception_ptr error;

    ~RoutineState();
    void Destroy();  // frees the coroutine frame; never while it runs
};

// The coroutine type of a routine body. Move-only; hand it to Component::StartRoutine.
class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;  // owned by the Routine, then by the engine's routine list

        Routine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept;
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() = default;  // a never-started routine's frame goes with its state

    std::shared_ptr<RoutineState> TakeState() { return std::move(state_); }

private:
    explicit Routine(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
    std::shared_ptr<RoutineState> state_;
};

// What StartRoutine returns; stop a routine with it. Copyable, empty by default.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> state) : state_(std::move(state)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    std::shared_ptr<RoutineState> Lock() const { return state_.lock(); }

private:
    std::weak_ptr<RoutineState> state_;
};

namespace detail {
template <class P>
RoutineState& StateOf(std::coroutine_handle<P> h) {
    return *h.promise().state;
}
void BeginWait(RoutineState& state, WaitKind kind, double seconds);
}  // namespace detail

// Waits a number of game seconds (scaled by the time scale).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::BeginWait(detail::StateOf(h), WaitKind::GameSeconds, seconds);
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
        detail::BeginWait(detail::StateOf(h), WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const {
        detail::BeginWait(detail::StateOf(h), WaitKind::NextFrame, 0.0);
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
        detail::BeginWait(state, WaitKind::Until, 0.0);
        state.condition = condition;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
