#pragma once
// Keeps parts of the interface inside the screen's safe area, clear of notches and rounded
// corners. A registered rectangle's anchors are set to the safe area's share of the screen,
// now and whenever the host reports a new safe area. Class-level.
//
// Until the host sets one, the safe area is the whole of the device's screen.

#include <optional>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/rect_transform.h"

namespace tmpl {

class SafeArea {
public:
    static void RegisterRectTransform(engine::RectTransform& rect);
    // The safe area in screen pixels, from the bottom left. Whatever lies outside the screen
    // is cut off (and logged).
    static void SetSafeArea(engine::PixelRect area);
    static engine::PixelRect Area();
    static size_t RegisteredCount();

    // Public for ClassState; use the static operations.
    SafeArea() = default;

private:
    static SafeArea& Class();
    static void Fit(engine::RectTransform& rect);

    std::vector<engine::Ref<engine::RectTransform>> rects_;
    std::optional<engine::PixelRect> area_;
};

}  // namespace tmpl
