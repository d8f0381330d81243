#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "platform/engine/time.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/tween/ease.h"
#include "platform/template/tween/tween.h"
#include "platform/template/tween/tween_runner.h"
#include "support/engine_fixture.h"

using engine::Vector2;
using engine::Vector3;
using tmpl::Ease;
using tmpl::Tween;

namespace {

// The curves by their numbers in the game's list, against values worked out by hand from the
// standard equations.
struct EaseCase {
    int number;
    float t;
    double expected;
};
const EaseCase kEaseCases[] = {
    {0, 0.3f, 0.3},                            // linear
    {1, 0.5f, 0.25},                           // quad in
    {3, 0.25f, 0.125},                         // quad in-out, first half
    {3, 0.75f, 0.875},                         // quad in-out, second half
    {4, 0.5f, 0.125},                          // cubic in
    {5, 0.5f, 0.875},                          // cubic out
    {6, 0.25f, 0.0625},                        // cubic in-out
    {8, 0.5f, 0.9375},                         // quart out
    {10, 0.5f, 0.03125},                       // quint in
    {13, 0.5f, 1.0 - std::cos(std::numbers::pi / 4.0)},    // sine in
    {14, 0.5f, std::sin(std::numbers::pi / 4.0)},          // sine out
    {16, 0.5f, 1.0 - std::sqrt(0.75)},         // circ in
    {17, 0.5f, std::sqrt(0.75)},               // circ out
    {17, 0.2f, std::sqrt(1.0 - 0.64)},         // circ out
    {19, 0.5f, 0.03125},                       // expo in
    {20, 0.5f, 0.96875},                       // expo out
    {23, 0.5f, 1.015625},                      // elastic out: 2^-5 x sin(4.25 x 2pi/3) + 1
    {25, 0.5f, -0.0876975},                    // back in: 2.70158 x 0.125 - 1.70158 x 0.25
    {26, 0.5f, 1.0876975},                     // back out
    {28, 0.5f, 0.234375},                      // bounce in
    {29, 0.5f, 0.765625},                      // bounce out, second arc
    {29, 0.9f, 0.988125},                      // bounce out, third arc
    {29, 0.2f, 7.5625 * 0.04},                 // bounce out, first arc
};

// Every curve, by its number, a quarter, half and three quarters of the way, from the standard
// equations (rounded to seven digits).
struct CurveCase {
    int number;
    double at[3];  // t = 0.25, 0.5, 0.75
};
const CurveCase kEveryCurve[] = {
    {0, {0.25, 0.5, 0.75}},  // linear
    {1, {0.0625, 0.25, 0.5625}},  // quad in
    {2, {0.4375, 0.75, 0.9375}},  // quad out
    {3, {0.125, 0.5, 0.875}},  // quad in-out
    {4, {0.015625, 0.125, 0.421875}},  // cubic in
    {5, {0.578125, 0.875, 0.984375}},  // cubic out
    {6, {0.0625, 0.5, 0.9375}},  // cubic in-out
    {7, {0.00390625, 0.0625, 0.3164062}},  // quart in
    {8, {0.6835938, 0.9375, 0.9960938}},  // quart out
    {9, {0.03125, 0.5, 0.96875}},  // quart in-out
    {10, {0.0009765625, 0.03125, 0.2373047}},  // quint in
    {11, {0.7626953, 0.96875, 0.9990234}},  // quint out
    {12, {0.015625, 0.5, 0.984375}},  // quint in-out
    {13, {0.07612047, 0.2928932, 0.6173166}},  // sine in
    {14, {0.3826834, 0.7071068, 0.9238795}},  // sine out
    {15, {0.1464466, 0.5, 0.8535534}},  // sine in-out
    {16, {0.03175416, 0.1339746, 0.3385622}},  // circ in
    {17, {0.6614378, 0.8660254, 0.9682458}},  // circ out
    {18, {0.0669873, 0.5, 0.9330127}},  // circ in-out
    {19, {0.005524272, 0.03125, 0.1767767}},  // expo in
    {20, {0.8232233, 0.96875, 0.9944757}},  // expo out
    {21, {0.015625, 0.5, 0.984375}},  // expo in-out
    {22, {-0.005524272, -0.015625, 0.08838835}},  // elastic in
    {23, {0.9116117, 1.015625, 1.005524}},  // elastic out
    {24, {0.01196944, 0.5, 0.9880306}},  // elastic in-out
    {25, {-0.06413656, -0.0876975, 0.1825903}},  // back in
    {26, {0.8174097, 1.087697, 1.064137}},  // back out
    {27, {-0.09968184, 0.5, 1.099682}},  // back in-out
    {28, {0.02734375, 0.234375, 0.5273438}},  // bounce in
    {29, {0.4726562, 0.765625, 0.9726562}},  // bounce out
    {30, {0.1171875, 0.5, 0.8828125}},  // bounce in-out
};
static_assert(std::size(kEveryCurve) == Ease::Count);

}  // namespace

TEST(EaseTest, CurvesByNumberFollowTheStandardEquations) {
    for (const auto& c : kEaseCases) {
        EXPECT_NEAR(Ease::Interpolate(static_cast<Ease::Type>(c.number), c.t), c.expected, 1e-5)
            << "easing " << c.number << " at " << c.t;
    }
}

TEST(EaseTest, EveryCurveByNumberMatchesTheStandardEquationInsideTheInterval) {
    const float times[] = {0.25f, 0.5f, 0.75f};
    for (const auto& c : kEveryCurve) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Ease::Interpolate(static_cast<Ease::Type>(c.number), times[i]), c.at[i], 1e-5)
                << "easing " << c.number << " at " << times[i];
        }
    }
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneAndClampsTime) {
    for (int n = 0; n < Ease::Count; ++n) {
        const auto type = static_cast<Ease::Type>(n);
        EXPECT_NEAR(Ease::Interpolate(type, 0.0f), 0.0f, 1e-6) << n;
        EXPECT_NEAR(Ease::Interpolate(type, 1.0f), 1.0f, 1e-6) << n;
        EXPECT_NEAR(Ease::Interpolate(type, -0.5f), 0.0f, 1e-6) << n;
        EXPECT_NEAR(Ease::Interpolate(type, 2.0f), 1.0f, 1e-6) << n;
    }
}

class TweenTest : public EngineTest {
protected:
    engine::SceneObject& Obj(const char* name = "target") { return E().CreateObject(name); }
};

TEST_F(TweenTest, ScaleWaitsForItsDelayThenRunsItsDurationAndCompletesOnce) {
    auto& offer = Obj();
    offer.GetTransform().localScale = Vector3(0.0f);
    int completions = 0;
    auto tween = Tween::Scale(offer, 1.0f, 0.3f, 0.1f)->SetEasing(Ease::Type::CircOut)->OnComplete([&] { ++completions; });

    Frames(6);  // 0.1 s: the delay is just over, nothing has moved yet
    EXPECT_TRUE(tween->IsActive());
    EXPECT_FLOAT_EQ(offer.GetTransform().localScale.x, 0.0f);

    Frames(9);  // 0.15 s into the tween: half way
    EXPECT_NEAR(offer.GetTransform().localScale.x, Ease::Interpolate(Ease::Type::CircOut, 0.5f), 1e-4);
    EXPECT_EQ(offer.GetTransform().localScale, Vector3(offer.GetTransform().localScale.x));

    Frames(8);  // 0.383 s in all
    EXPECT_EQ(completions, 0);
    Frames(1);  // 0.4 s
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(tween->IsCompleted());
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(offer.GetTransform().localScale, Vector3(1.0f));

    Frames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tmpl::TweenRunner::Get().ActiveCount(), 0u);
}

TEST_F(TweenTest, GameTimeTweensStandStillAtTimeScaleZeroAndUnscaledOnesDoNot) {
    auto& strip = Obj("strip");
    auto& rect = strip.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = Vector2(0.0f, -1920.0f);
    auto& box = Obj("box");
    bool slid = false;
    auto slide = Tween::AnchoredPosition(rect, Vector2(0.0f), 0.5f, 0.0f, true)->OnComplete([&] { slid = true; });
    auto grow = Tween::Scale(box, 2.0f, 0.5f);

    engine::Time::SetTimeScale(0.0f);
    Frames(15);  // 0.25 real seconds
    EXPECT_NEAR(rect.anchoredPosition.y, -960.0f, 1e-2);  // linear
    EXPECT_EQ(box.GetTransform().localScale, Vector3(1.0f));
    Frames(15);
    EXPECT_TRUE(slid);
    EXPECT_EQ(rect.anchoredPosition, Vector2(0.0f));
    EXPECT_TRUE(grow->IsActive());

    engine::Time::SetTimeScale(1.0f);
    Frames(30);
    EXPECT_TRUE(grow->IsCompleted());
    EXPECT_EQ(box.GetTransform().localScale, Vector3(2.0f));
}

TEST_F(TweenTest, KillStopsWhereItIsAndRunsNoCompletion) {
    auto& a = Obj("a");
    auto& b = Obj("b");
    int completions = 0;
    std::vector<tmpl::TweenHandle> tweens{
        Tween::Move(a, Vector3(6.0f, 0.0f, 0.0f), 1.0f)->OnComplete([&] { ++completions; }),
        nullptr,
        Tween::Scale(b, 0.0f, 1.0f, 2.0f)->OnComplete([&] { ++completions; }),
    };
    Frames(30);
    const Vector3 halfway = a.GetTransform().position;
    EXPECT_NEAR(halfway.x, 3.0f, 1e-3);

    Tween::KillActive(tweens);
    EXPECT_FALSE(tweens[0]->IsActive());
    EXPECT_TRUE(tweens[0]->IsKilled());
    EXPECT_FALSE(tweens[2]->IsActive());  // killed while still waiting for its delay
    Frames(200);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(a.GetTransform().position, halfway);
    EXPECT_EQ(b.GetTransform().localScale, Vector3(1.0f));
    tweens[0]->Complete();  // an ended tween stays ended
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, PushScaleRunsItsTwoLegsWithTheirEasingsAfterItsDelay) {
    engine::Time::SetTargetFrameRate(50);  // 0.02 s frames: the legs end on frames
    auto& popup = Obj("popup");
    popup.GetTransform().localScale = Vector3(0.0f);
    int completions = 0;
    auto tween = Tween::PushScale(popup, Vector3(1.1f), Vector3(1.0f), 0.32f, 0.18f, Ease::Type::CubicOut,
                                  Ease::Type::CubicIn, 0.1f)
                     ->OnComplete([&] { ++completions; });
    EXPECT_FLOAT_EQ(tween->Duration(), 0.5f);

    Frames(5);  // the delay
    EXPECT_EQ(popup.GetTransform().localScale, Vector3(0.0f));
    Frames(8);  // 0.16 s into the first leg
    EXPECT_NEAR(popup.GetTransform().localScale.x, 1.1f * Ease::Interpolate(Ease::Type::CubicOut, 0.5f), 1e-4);
    Frames(8);  // end of the first leg
    EXPECT_NEAR(popup.GetTransform().localScale.x, 1.1f, 1e-4);
    Frames(4);  // 0.08 s into the second leg
    EXPECT_NEAR(popup.GetTransform().localScale.x, 1.1f - 0.1f * Ease::Interpolate(Ease::Type::CubicIn, 0.08f / 0.18f),
                1e-4);
    Frames(4);
    EXPECT_EQ(completions, 0);
    Frames(1);  // 0.1 + 0.5 s
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(popup.GetTransform().localScale, Vector3(1.0f));
}

TEST_F(TweenTest, ATweenStartsFromTheValueItsTargetHasWhenTheDelayEnds) {
    auto& box = Obj();
    Tween::Scale(box, 0.0f, 0.2f, 0.2f);
    Frames(6);
    box.GetTransform().localScale = Vector3(4.0f);  // moved by someone else during the delay
    Frames(12);
    EXPECT_NEAR(box.GetTransform().localScale.x, 2.0f, 1e-3);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsWithoutCompletion) {
    auto& box = Obj();
    bool completed = false;
    auto tween = Tween::Scale(box, 3.0f, 0.5f)->OnComplete([&] { completed = true; });
    Frames(3);
    E().Destroy(box);
    Frames(60);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, EachRunOfTheAppHasItsOwnRunner) {
    auto& box = Obj();
    auto tween = Tween::Scale(box, 3.0f, 0.5f);
    Frames(3);
    EXPECT_EQ(tmpl::TweenRunner::Get().ActiveCount(), 1u);
    RestartApp();
    EXPECT_EQ(tmpl::TweenRunner::Get().ActiveCount(), 0u);
    Frames(60);  // the old tween is not advanced: its object went with the old run
    EXPECT_TRUE(tween->IsActive());
}
