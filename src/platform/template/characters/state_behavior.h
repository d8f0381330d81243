#pragma once
// A state of a character's state machine (an enemy's idle or attacking state), driving one
// target. Start and end do nothing unless a state says otherwise.

namespace tmpl {

class IStateBehavior {
public:
    virtual ~IStateBehavior() = default;
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnEnd() {}
};

template <class T>
class StateBehavior : public IStateBehavior {
public:
    explicit StateBehavior(T& target) : target_(target) {}

    T& Target() const { return target_; }

private:
    T& target_;
};

}  // namespace tmpl
