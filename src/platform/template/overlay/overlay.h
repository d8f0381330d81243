#pragma once
// The overlay system: covers the screen while the game swaps a page or a world behind it,
// through one overlay panel. Class-level.
//
// The calls it makes on its panel:
//   Init:  Initialise(), SetState(false), SetLoadingState(false)
//   Show:  SetState(true), Show(duration, ...), then SetLoadingState(true) when loading was
//          asked for
//   Hide:  Hide(duration, ...); when the panel reports the end, SetState(false) and
//          SetLoadingState(false), then the caller's completion
//   Clear: Clear()
// A request overtaken by a later one is over: its completion never runs (a panel drops it
// anyway), and a show whose completion already started a hide does not switch the loading
// animation on behind it. Without a panel a request completes at once, with a warning, so
// the flow that waits for it goes on.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/template/overlay/overlay_panel.h"

namespace tmpl {

class Overlay {
public:
    struct Request {
        enum class Kind { Show, Hide, Clear };
        Kind kind = Kind::Show;
        float duration = 0.0f;
        bool showLoading = false;
        double realTime = 0.0;  // when it was asked for
    };

    // Takes the panel. A panel that is an engine object (a component) is dropped when it is
    // destroyed.
    static void Init(IOverlayPanel& panel);
    static bool HasPanel();

    static void Show(float duration, std::function<void()> onCompleted, bool showLoading = false);
    static void Hide(float duration, std::function<void()> onCompleted);
    static void Clear();

    // The panel is drawn (between a show and the end of the hide).
    static bool IsCovering();
    static bool IsLoadingShown();
    // A show or hide is running.
    static bool IsBusy();
    // Every request of this run, in order.
    static const std::vector<Request>& Requests();

    // Public for ClassState; use the static operations.
    Overlay() = default;

private:
    static Overlay& Class();
    static IOverlayPanel* Panel();
    static void Record(Request::Kind kind, float duration, bool showLoading);

    IOverlayPanel* panel_ = nullptr;
    std::weak_ptr<engine::Lifetime> panelLife_;
    bool panelIsObject_ = false;
    unsigned generation_ = 0;
    bool covering_ = false;
    bool loading_ = false;
    bool busy_ = false;
    std::vector<Request> requests_;
};

}  // namespace tmpl
