/*
 * Ties a coroutine to the running engine: its frame comes from the block pool, a Routine owns that
 * frame until Release, and errors and wait conditions go to the engine's books rather than the
 * frame.
 */
#include "platform/engine/routine.h"

#include "platform/engine/block_pool.h"
#include "platform/engine/engine.h"

namespace engine {

Routine Routine::promise_type::get_return_object() {
    return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
}

// Runs inside the coroutine's own catch, so the exception is kept in the books instead of leaving
// the resume call.
void Routine::promise_type::unhandled_exception() {
    Engine::Current().BooksOf(state).error = std::current_exception();
    state.finished = true;
}

void* Routine::promise_type::operator new(std::size_t size) { return BlockPool::Take(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { BlockPool::Give(frame, size); }

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // Without this the frame held so far would leak.
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

RoutineBooks* RoutineHandle::Find() const {
    // Serial 0 marks both an empty handle and a free record, so it must not reach the lookup.
    if (serial_ == 0 || !Engine::HasCurrent()) return nullptr;
    return Engine::Current().FindRoutine(index_, serial_);
}

bool RoutineHandle::IsRunning() const {
    const RoutineBooks* books = Find();
    return books && !books->over;
}

namespace detail {

const Clock& RoutineClock() { return Engine::Current().GetClock(); }

void ClearCondition(RoutineState& state) {
    state.hasCondition = false;
    Engine::Current().BooksOf(state).condition = nullptr;
}

void SetCondition(RoutineState& state, const std::function<bool()>& condition) {
    Engine::Current().BooksOf(state).condition = condition;
    state.hasCondition = true;
}

}  // namespace detail

}  // namespace engine
