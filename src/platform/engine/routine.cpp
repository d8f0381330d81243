#include "platform/engine/routine.h"

#include "platform/engine/engine.h"

namespace engine {

RoutineState::~RoutineState() { Destroy(); }

void RoutineState::Destroy() {
    if (handle && !running) {
        auto h = std::exchange(handle, nullptr);
        h.destroy();
    }
}

Routine Routine::promise_type::get_return_object() {
    auto state = std::make_shared<RoutineState>();
    state->handle = std::coroutine_handle<promise_type>::from_promise(*this);
    this->state = state.get();
    return Routine(std::move(state));
}

std::suspend_always Routine::promise_type::final_suspend() noexcept {
    state->finished = true;
    return {};
}

void Routine::promise_type::unhandled_exception() {
    state->error = std::current_exception();
    state->finished = true;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    state_ = std::exchange(other.state_, nullptr);
    return *this;
}

bool RoutineHandle::IsRunning() const {
    auto state = state_.lock();
    return state && !state->finished && !state->stopped;
}

namespace detail {
void BeginWait(RoutineState& state, WaitKind kind, double seconds) {
    const Clock& clock = Engine::Current().GetClock();
    state.wait = kind;
    state.waitSeconds = seconds;
    state.waitFrame = clock.FrameCount();
    state.waitStart = kind == WaitKind::RealSeconds ? clock.RealTime() : clock.GameTime();
    state.condition = nullptr;
}
}  // namespace detail

}  // namespace engine
