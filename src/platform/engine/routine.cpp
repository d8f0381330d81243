/*
 * Manages who frees a coroutine frame and how its end is noted. A frame comes from the block pool
 * and belongs to its Routine until Release hands it over; RoutineState::Destroy frees one held by
 * a scheduler record. A RoutineHandle owns nothing and looks its record up in the current engine
 * on each query.
 */
#include "platform/engine/routine.h"

#include "platform/engine/block_pool.h"
#include "platform/engine/engine.h"

namespace engine {

void RoutineState::Destroy() {
    if (handle && !running) {
        // Cleared before destroying, because destructors of the body's locals run inside destroy()
        // and a nested Destroy() must find nothing left to free.
        auto h = std::exchange(handle, nullptr);
        h.destroy();
    }
}

Routine Routine::promise_type::get_return_object() {
    return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
}

// Suspending here keeps the frame allocated until its holder destroys it explicitly.
std::suspend_always Routine::promise_type::final_suspend() noexcept {
    state->finished = true;
    return {};
}

void Routine::promise_type::unhandled_exception() {
    state->books->error = std::current_exception();
    state->finished = true;
}

void* Routine::promise_type::operator new(std::size_t size) { return BlockPool::Take(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { BlockPool::Give(frame, size); }

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

RoutineState* RoutineHandle::Find() const {
    // Serial 0 belongs to empty handles and also marks free records, so it must not reach the
    // lookup.
    if (serial_ == 0 || !Engine::HasCurrent()) return nullptr;
    return Engine::Current().FindRoutine(index_, serial_);
}

bool RoutineHandle::IsRunning() const {
    const RoutineState* state = Find();
    return state && !state->finished && !state->stopped;
}


}  // namespace engine
