#pragma once
// What the overlay system drives: a panel that covers the screen while the game swaps what
// is behind it. The overlay system owns the sequence of calls (see overlay.h); a panel only
// does what each call says.

#include <functional>

namespace tmpl {

class IOverlayPanel {
public:
    virtual ~IOverlayPanel() = default;

    // Once, when the overlay system takes the panel.
    virtual void Initialise() = 0;
    // Stops a running slide or fade where it is; its completion never runs.
    virtual void Clear() = 0;
    // Covers the screen over `duration` seconds, then calls `onCompleted` (may be empty).
    // A show or hide started meanwhile replaces this one, whose completion then never runs.
    virtual void Show(float duration, std::function<void()> onCompleted) = 0;
    // Uncovers the screen over `duration` seconds, then calls `onCompleted` (may be empty).
    virtual void Hide(float duration, std::function<void()> onCompleted) = 0;
    // Whether the panel is drawn at all.
    virtual void SetState(bool state) = 0;
    // Whether its loading animation is shown over it.
    virtual void SetLoadingState(bool state) = 0;
};

}  // namespace tmpl
