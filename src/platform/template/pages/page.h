#pragma once
// Base of every page of the interface (main menu, pause, store, inventory, ...). The page
// controller shows and hides pages; a page plays its own show and hide animations and tells
// the controller when each has finished (PageController::OnPageOpened / OnPageClosed).
//
// A page is on screen while its scene object is active: hidden pages' buttons cannot be
// pressed, and components inside a page get their enabled step each time it opens.

#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace tmpl {

class Page : public engine::Component {
public:
    enum class State { Hidden, Opening, Opened, Closing };

    State GetState() const { return state_; }
    // On screen: opening, open or closing.
    bool IsDisplayed() const { return state_ != State::Hidden; }
    bool IsOpened() const { return state_ == State::Opened; }

    // Page protocol, called by the page controller.
    // Once, before the page is first used.
    virtual void Initialise() {}
    // When the page opens; report opened when the animation has finished. Without an
    // animation of its own a page reports at once.
    virtual void PlayShowAnimation();
    // When the page closes; report closed when done. The default reports at once.
    virtual void PlayHideAnimation();

private:
    friend class PageController;

    State state_ = State::Hidden;
    bool initialised_ = false;
    std::vector<std::function<void()>> onHidden_;
};

}  // namespace tmpl
