#pragma once
// Base of everything that lives in a scene: an identity number and a liveness flag that weak
// references (Ref<T>) watch.

#include <atomic>
#include <memory>
#include <string>

#include "platform/engine/block_pool.h"

namespace engine {

// Shared between an object and every Ref to it. `alive` turns false when the engine destroys
// the object; it is atomic because SDK threads may test a Ref (the singleton query does).
struct Lifetime {
    std::atomic<bool> alive{true};
};

// Scene objects and components come from the block pool: a scene made in one go lies in
// memory in the order the frame visits it.
class Object : public PooledAllocation {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Identity number, unique within one run of the app.
    int GetInstanceID() const { return instanceId_; }
    virtual const std::string& GetName() const = 0;
    bool IsAlive() const { return life_->alive.load(std::memory_order_acquire); }

    const std::shared_ptr<Lifetime>& GetLifetime() const { return life_; }

protected:
    void MarkDead() { life_->alive.store(false, std::memory_order_release); }

private:
    std::shared_ptr<Lifetime> life_;
    int instanceId_;
};

// Weak reference to a scene object or component. Tests as absent (`!ref`) when empty and when
// the object it names has been destroyed, so game code can hold references across frames.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), life_(object ? object->GetLifetime() : nullptr) {}
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.Raw()), life_(other.RawLifetime()) {}

    explicit operator bool() const { return ptr_ && life_ && life_->alive.load(std::memory_order_acquire); }
    T* Get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Identity compare: two references to one object are equal, whether or not it is alive.
    friend bool operator==(const Ref& a, const Ref& b) { return a.ptr_ == b.ptr_; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    // For conversions and identity checks only; never dereference without testing the Ref.
    T* Raw() const { return ptr_; }
    const std::shared_ptr<Lifetime>& RawLifetime() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Lifetime> life_;
};

// Casts a reference along the class hierarchy; empty when the object is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.Get()));
}

}  // namespace engine
