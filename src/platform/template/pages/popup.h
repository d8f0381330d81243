#pragma once
// Base of the small windows shown over the world or a page (a chest's panel, a reward
// window). A pop-up is on screen while its scene object is active. Derived pop-ups that
// animate override Show and Hide and call these when they start and finish.

#include "platform/engine/component.h"

namespace tmpl {

class Popup : public engine::Component {
public:
    virtual void Show();
    virtual void Hide();
    bool IsOpened() const;
};

}  // namespace tmpl
