/*
 * Checks UIScaleAnimation's show and hide by stepping engine time by hand. The fixture gives the
 * animation a RectTransform on a fresh object; a test then sets a scale, calls Show or Hide, moves
 * time with Tick and compares the x scale and a callback counter. The parameterized suite follows
 * both legs of a show and a hide frame by frame, while the other tests cover cancelling, the
 * immediate form, the delay, the time scale and an unset rectangle. Tick sizes add up to exact leg
 * or duration boundaries, so changing a duration means recomputing them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/ui/rect_transform.h"
#include "support/engine_fixture.h"
#include "ui/ui_scale_animation.h"

class UIScaleAnimationTest : public EngineTest {
protected:
    UIScaleAnimationTest() {
        auto& window = E().CreateObject("pop-up window");
        animation.rect = engine::Ref<engine::RectTransform>(&window.AddComponent<engine::RectTransform>());
    }

    float Scale() { return animation.rect->LocalScale().x; }
    void SetScale(float scale) { animation.rect->LocalScale() = engine::Vector3(scale); }
    // One frame of `seconds`, so a test can land exactly on the split between the two legs.
    void Tick(double seconds) { E().Tick(seconds); }
    // The callable keeps a reference to the counter, so the counter must stay alive for as long as
    // the animation may still call it.
    std::function<void()> Count(int& counter) {
        return [&counter] { ++counter; };
    }

    UIScaleAnimation animation;
};

// Where the scale stands after each frame of a show or a hide with multiplier 1.1 over 0.5 s.
struct Sample {
    double frame;  // seconds in this frame
    float scale;
    int completions;
};
struct TwoLegCase {
    const char* name;
    bool show;
    float startScale;
    std::vector<Sample> samples;
};

class UIScaleAnimationLegsTest : public UIScaleAnimationTest, public ::testing::WithParamInterface<TwoLegCase> {};

TEST_P(UIScaleAnimationLegsTest, SplitsTheDurationAndEasesOutThenIn) {
    const auto& c = GetParam();
    // The show case begins at 1, so the zero expected right after the call can only come from Show
    // itself.
    SetScale(c.startScale);
    int completions = 0;
    if (c.show) {
        animation.Show(1.1f, 0.5f, 0.0f, false, Count(completions));
    } else {
        animation.Hide(1.1f, 0.5f, 0.0f, false, Count(completions));
    }
    EXPECT_FLOAT_EQ(Scale(), c.show ? 0.0f : c.startScale) << "a show starts from nothing, a hide from where it is";

    double elapsed = 0.0;
    // In the show, 0.16 s is half of the 0.32 s leg, giving 1.1 * 0.875 = 0.9625; 0.09 s into the
    // 0.18 s leg gives 1.1 - 0.1 * 0.125 = 1.0875. The four frames of a case add up to 0.5 s, and
    // the counter moves on the last one.
    for (const auto& sample : c.samples) {
        Tick(sample.frame);
        elapsed += sample.frame;
        EXPECT_NEAR(Scale(), sample.scale, 1e-4) << "at " << elapsed << " s";
        EXPECT_EQ(completions, sample.completions) << "at " << elapsed << " s";
    }
    // Goes a full second past the end, where a second call would raise the counter to 2.
    Tick(1.0);
    EXPECT_EQ(completions, 1) << "the callback runs once";
}

// Cubic-out half way is 0.875 of its leg, cubic-in half way 0.125.
INSTANTIATE_TEST_SUITE_P(
    Legs, UIScaleAnimationLegsTest,
    ::testing::Values(
        TwoLegCase{"ShowGrowsFor0_32sThenSettlesFor0_18s", true, 1.0f,
                   {{0.16, 1.1f * 0.875f, 0}, {0.16, 1.1f, 0}, {0.09, 1.1f - 0.1f * 0.125f, 0}, {0.09, 1.0f, 1}}},
        TwoLegCase{"HideSwellsFor0_18sThenShrinksFor0_32s", false, 1.0f,
                   {{0.09, 1.0f + 0.1f * 0.875f, 0}, {0.09, 1.1f, 0}, {0.16, 1.1f * 0.875f, 0}, {0.16, 0.0f, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIScaleAnimationTest, AHideStartedDuringAShowCancelsItAndCarriesOnFromTheCurrentSize) {
    int shown = 0;
    int hidden = 0;
    animation.Show(1.1f, 0.5f, 0.0f, false, Count(shown));
    // Still in the first leg: 0.2 of 0.32 s puts the scale near 1.04, short of the 1.1 peak.
    Tick(0.2);
    const float midShow = Scale();
    ASSERT_GT(midShow, 0.5f);

    animation.Hide(1.1f, 0.5f, 0.0f, false, Count(hidden));
    EXPECT_FLOAT_EQ(Scale(), midShow) << "no jump";
    Tick(0.01);
    EXPECT_NEAR(Scale(), midShow, 0.05f) << "the swell starts from the size the show had reached";
    // With the 0.01 s above this makes 0.5 s, the hide's whole duration.
    Tick(0.49);
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
    EXPECT_EQ(hidden, 1);
    Tick(1.0);
    EXPECT_EQ(shown, 0) << "the cancelled show never completes";
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(animation.IsAnimating());
}

TEST_F(UIScaleAnimationTest, ImmediateFormsSetTheScaleAndCompleteWithinTheCallCancellingARunningOne) {
    struct Case {
        bool show;
        float scale;
    };
    for (const Case c : {Case{true, 1.0f}, Case{false, 0.0f}}) {
        SCOPED_TRACE(c.show ? "show" : "hide");
        int running = 0;
        int immediate = 0;
        SetScale(0.5f);
        animation.Hide(1.1f, 0.5f, 0.0f, false, Count(running));
        // Only 0.1 of 0.5 s has passed, so a hide is still running when the immediate call
        // arrives.
        Tick(0.1);

        if (c.show) {
            animation.Show(1.1f, 0.5f, 0.0f, true, Count(immediate));
        } else {
            animation.Hide(1.1f, 0.5f, 0.0f, true, Count(immediate));
        }
        EXPECT_FLOAT_EQ(Scale(), c.scale);
        EXPECT_EQ(immediate, 1);
        Tick(1.0);
        EXPECT_FLOAT_EQ(Scale(), c.scale) << "the cancelled tween no longer moves it";
        EXPECT_EQ(running, 0);
    }
}

TEST_F(UIScaleAnimationTest, DuringTheDelayAShowStaysInvisibleAndAHideKeepsItsSize) {
    int shown = 0;
    animation.Show(1.1f, 0.5f, 0.3f, false, Count(shown));
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
    // Just short of the 0.3 s delay. The next tick reaches 0.31 s, when growth has begun, and the
    // one after reaches 0.8 s, delay plus duration.
    Tick(0.29);
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
    Tick(0.02);
    EXPECT_GT(Scale(), 0.0f);
    Tick(0.49);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_EQ(shown, 1);

    SetScale(0.8f);
    animation.Hide(1.1f, 0.5f, 0.3f, false, nullptr);  // an absent callback is fine
    Tick(0.29);
    EXPECT_FLOAT_EQ(Scale(), 0.8f);
    Tick(0.51);
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
}

TEST_F(UIScaleAnimationTest, CountsGameSeconds) {
    int shown = 0;
    E().GetClock().SetTimeScale(0.0f);
    animation.Show(1.1f, 0.5f, 0.0f, false, Count(shown));
    Tick(1.0);
    EXPECT_FLOAT_EQ(Scale(), 0.0f) << "stands still while the game is paused";
    E().GetClock().SetTimeScale(2.0f);
    // A quarter second at time scale 2 is 0.5 game seconds, the full duration.
    Tick(0.25);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_EQ(shown, 1);
}

TEST_F(UIScaleAnimationTest, WithoutARectangleNothingIsScaledButTheCallerGoesOn) {
    // Its rect is never set, so the animated Show and the immediate Hide each log one error and
    // run their callback within the call; no Tick is needed to reach 2.
    UIScaleAnimation unset;
    int completions = 0;
    unset.Show(1.1f, 0.5f, 0.0f, false, Count(completions));
    unset.Hide(1.1f, 0.5f, 0.0f, true, Count(completions));
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(unset.RectTransform());
    EXPECT_EQ(logs->Texts(engine::LogLevel::Error).size(), 2u);
}
