/*
 * Turns a safe area in pixels into the anchors of registered rectangles, as fractions of the
 * screen. A rectangle is fitted when it registers and again when the area changes, so both orders
 * are tried.
 */
#include <gtest/gtest.h>

#include "platform/template/pages/safe_area.h"
#include "support/engine_fixture.h"

using tmpl::SafeArea;

class SafeAreaTest : public EngineTest {
protected:
    // Round sizes keep the fractions easy to check by hand.
    SafeAreaTest() { E().GetDevice().SetScreen({1000, 2000, 420.0f}); }

    engine::RectTransform& NewRect(const char* name) { return E().CreateObject(name).AddComponent<engine::RectTransform>(); }
};

TEST_F(SafeAreaTest, RegisteredRectanglesFollowTheSafeArea) {
    auto& top = NewRect("top");
    SafeArea::RegisterRectTransform(top);
    EXPECT_EQ(top.anchorMin, engine::Vector2(0.0f, 0.0f)) << "the whole screen until the host says otherwise";
    EXPECT_EQ(top.anchorMax, engine::Vector2(1.0f, 1.0f));

    // A notch of 100 pixels at the top and a bar of 50 at the bottom.
    SafeArea::SetSafeArea({0.0f, 50.0f, 1000.0f, 1850.0f});
    auto& late = NewRect("late");
    SafeArea::RegisterRectTransform(late);
    // A repeated registration must not add a second entry; the count below stays at 2.
    SafeArea::RegisterRectTransform(late);
    for (auto* rect : {&top, &late}) {
        // 50 / 2000 is 0.025 for the lower edge, and (50 + 1850) / 2000 is 0.95 for the upper.
        EXPECT_FLOAT_EQ(rect->anchorMin.y, 0.025f);
        EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.95f);
        EXPECT_FLOAT_EQ(rect->anchorMax.x, 1.0f);
    }
    EXPECT_EQ(SafeArea::RegisteredCount(), 2u);

    // The rectangle is never unregistered by hand, so the area change that follows has to cope
    // with one that is gone.
    E().Destroy(late.GetSceneObject());
    Frames(1);
    SafeArea::SetSafeArea({0.0f, 0.0f, 1000.0f, 2000.0f});
    EXPECT_EQ(SafeArea::RegisteredCount(), 1u);
    EXPECT_FLOAT_EQ(top.anchorMax.y, 1.0f);
}

TEST_F(SafeAreaTest, ASafeAreaReachingOutsideTheScreenIsCutToIt) {
    auto& rect = NewRect("rect");
    SafeArea::RegisterRectTransform(rect);
    SafeArea::SetSafeArea({-100.0f, 100.0f, 1200.0f, 5000.0f});
    // Across, the area runs from -100 to 1100 and is cut to 0 to 1000. Upwards it starts at 100,
    // which is 0.05 of 2000, and its end at 5100 is cut to 2000.
    EXPECT_EQ(rect.anchorMin, engine::Vector2(0.0f, 0.05f));
    EXPECT_EQ(rect.anchorMax, engine::Vector2(1.0f, 1.0f));
    EXPECT_EQ(logs->Count("The safe area reaches outside the screen; it is cut to the screen"), 1u);
}
