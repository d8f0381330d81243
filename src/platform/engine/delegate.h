#pragma once
// A comparable callback: a call stub plus the identity of what it calls.
//
// std::function cannot be compared, so it cannot be unsubscribed by value. A Delegate made
// from the same member function and object, or the same free function, or a lambda given the
// same explicit identity, compares equal to another such Delegate.

#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
    using Stub = R (*)(const Delegate&, A...);

public:
    Delegate() = default;

    // Delegate<void()>::Bind<&Foo::Bar>(foo)
    template <auto Method, class C>
    static Delegate Bind(C* object) {
        Delegate d;
        d.target_ = const_cast<void*>(static_cast<const void*>(object));
        d.identity_ = d.target_;
        d.stub_ = [](const Delegate& self, A... args) -> R {
            return (static_cast<C*>(self.target_)->*Method)(std::forward<A>(args)...);
        };
        return d;
    }

    // A free or static function.
    static Delegate FromFunction(R (*function)(A...)) {
        Delegate d;
        d.function_ = function;
        d.identity_ = reinterpret_cast<const void*>(function);
        d.stub_ = [](const Delegate& self, A... args) -> R { return self.function_(std::forward<A>(args)...); };
        return d;
    }

    // A lambda or other callable, compared by `identity` (and by its type).
    template <class F>
    static Delegate FromCallable(const void* identity, F&& callable) {
        using Fn = std::decay_t<F>;
        Delegate d;
        d.storage_ = std::make_shared<Fn>(std::forward<F>(callable));
        d.target_ = d.storage_.get();
        d.identity_ = identity;
        d.stub_ = [](const Delegate& self, A... args) -> R {
            return (*static_cast<Fn*>(self.target_))(std::forward<A>(args)...);
        };
        return d;
    }

    R operator()(A... args) const { return stub_(*this, std::forward<A>(args)...); }
    explicit operator bool() const { return stub_ != nullptr; }

    friend bool operator==(const Delegate& a, const Delegate& b) {
        return a.stub_ == b.stub_ && a.identity_ == b.identity_;
    }

private:
    Stub stub_ = nullptr;
    void* target_ = nullptr;
    R (*function_)(A...) = nullptr;
    const void* identity_ = nullptr;
    std::shared_ptr<void> storage_;
};

}  // namespace engine
