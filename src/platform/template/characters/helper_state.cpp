#include "platform/template/characters/helper_state.h"

#include "platform/template/characters/helper_behavior.h"

namespace tmpl {

HelperState::HelperState(HelperBehavior& target) : target(target), navigationMover(target.GetNavigationMover()) {}

void HelperState::InvokeOnFinished() {
    if (!onFinished_) return;
    // The machine clears the notice as it leaves; call a copy so that clearing is safe.
    const auto notice = onFinished_;
    notice();
}

}  // namespace tmpl
