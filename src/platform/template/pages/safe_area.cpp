/*
 * Turns a safe area in pixels into anchors for the registered rectangles. SetSafeArea cuts the
 * area to the screen, stores it and refits the rectangles that still exist, while
 * RegisterRectTransform fits a newcomer to whatever Area() gives at that moment. Rectangles may
 * therefore register before or after the area is set.
 */
#include "platform/template/pages/safe_area.h"

#include <algorithm>

#include "platform/engine/class_state.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace tmpl {

namespace {
const engine::ScreenInfo& Screen() { return engine::Engine::Current().GetDevice().Screen(); }
}  // namespace

SafeArea& SafeArea::Class() { return engine::ClassState<SafeArea>::Get(); }

engine::PixelRect SafeArea::Area() {
    if (const auto& area = Class().area_) return *area;
    const auto& screen = Screen();
    return engine::PixelRect{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

size_t SafeArea::RegisteredCount() {
    auto& rects = Class().rects_;
    std::erase_if(rects, [](const engine::Ref<engine::RectTransform>& r) { return !r; });
    return rects.size();
}

void SafeArea::RegisterRectTransform(engine::RectTransform& rect) {
    auto& rects = Class().rects_;
    // Registering twice keeps one entry but fits the rectangle again.
    if (std::find(rects.begin(), rects.end(), &rect) == rects.end()) rects.emplace_back(&rect);
    Fit(rect);
}

void SafeArea::SetSafeArea(engine::PixelRect area) {
    const auto& screen = Screen();
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    const float left = std::clamp(area.x, 0.0f, width);
    const float bottom = std::clamp(area.y, 0.0f, height);
    // Using left as the lower bound keeps the width from going negative: on a screen 1000 wide, x
    // 1200 with width 100 gives left 1000, right 1000 and width 0.
    const float right = std::clamp(area.x + area.width, left, width);
    const float top = std::clamp(area.y + area.height, bottom, height);
    const engine::PixelRect cut{left, bottom, right - left, top - bottom};
    if (cut.x != area.x || cut.y != area.y || cut.width != area.width || cut.height != area.height) {
        engine::Log::Warning("The safe area reaches outside the screen; it is cut to the screen");
    }
    Class().area_ = cut;
    for (const auto& rect : Class().rects_) {
        if (rect) Fit(*rect);
    }
}

void SafeArea::Fit(engine::RectTransform& rect) {
    const auto& screen = Screen();
    // Without a size the divisions below have no meaning, so the rectangle keeps its present
    // anchors.
    if (screen.width <= 0 || screen.height <= 0) {
        engine::Log::Error("The screen has no size; the safe area cannot be applied");
        return;
    }
    const engine::PixelRect area = Area();
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    rect.anchorMin = engine::Vector2(area.x / width, area.y / height);
    // On a 1000 x 2000 screen, an area at (0, 100) of 1000 x 1800 gives anchors from (0, 0.05) to
    // (1, 0.95).
    rect.anchorMax = engine::Vector2((area.x + area.width) / width, (area.y + area.height) / height);
}

}  // namespace tmpl
