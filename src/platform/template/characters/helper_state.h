#pragma once
// One state of a helper's state machine. The machine calls OnStart when it enters the state,
// OnUpdate every frame while it is current and OnEnd when it leaves. A state ends its work by
// raising its finished notice; the machine then leaves it before the notice returns.

#include <functional>

namespace tmpl {

class HelperBehavior;
class NavigationMover;

class HelperState {
public:
    explicit HelperState(HelperBehavior& target);
    virtual ~HelperState() = default;
    HelperState(const HelperState&) = delete;
    HelperState& operator=(const HelperState&) = delete;

    virtual void OnStart() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnEnd() = 0;

protected:
    // Raises the finished notice. Ignored while the machine is not listening: before the state
    // is entered and after it has left.
    void InvokeOnFinished();

    HelperBehavior& target;
    NavigationMover& navigationMover;

private:
    friend class HelperStateMachine;
    std::function<void()> onFinished_;
};

}  // namespace tmpl
