/*
 * Checks the engine's text forms for numbers and times, and its vector and rotation helpers at
 * their edges: tiny directions, factors past 1, distances right at a limit and the sign of zero.
 * The tests share no state. Where the exact result matters they compare with equality, elsewhere
 * within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/engine/math.h"
#include "platform/engine/text.h"

using namespace engine;

TEST(TextFormTest, NumbersUseTheShortestTextThatReadsBack) {
    EXPECT_EQ(TextForm::Number(1.5), "1.5");
    EXPECT_EQ(TextForm::Number(40.0), "40");
    EXPECT_EQ(TextForm::Number(0.1), "0.1");
    // A float has to be shortened as a float: widened to double first, the same value needs all
    // the digits on the next line to read back.
    EXPECT_EQ(TextForm::Number(0.3f), "0.3");
    EXPECT_EQ(TextForm::Number(static_cast<double>(0.3f)), "0.30000001192092896");
}

TEST(TextFormTest, DateTimesAreMonthDayYearAndTwentyFourHourTime) {
    // Day 31 cannot pass for a month and hour 13 cannot come from a twelve-hour clock, so a
    // swapped order or format shows.
    const UtcTime t = UtcTime(std::chrono::seconds(1801401909));  // 2027-01-31 13:25:09 UTC
    EXPECT_EQ(TextForm::DateTime(t), "01/31/2027 13:25:09");
}

TEST(MathTest, OnlyDirectionsLongerThanTheThresholdAreNormalised) {
    EXPECT_EQ(Normalized(Vector3(0.000005f, 0.0f, 0.0f)), Vector3(0.0f));
    EXPECT_FLOAT_EQ(glm::length(Normalized(Vector3(0.00002f, 0.0f, 0.0f))), 1.0f);
    EXPECT_EQ(Normalized(Vector3(3.0f, 0.0f, 4.0f)), Vector3(0.6f, 0.0f, 0.8f));
}

TEST(MathTest, SlerpClampsItsFactorAndLookRotationFacesForward) {
    const Quaternion a(1.0f, 0.0f, 0.0f, 0.0f);
    const Quaternion b = LookRotation(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 f = b * Vector3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    // A factor of 2 must give b itself, the result at 1, rather than turn on past it.
    const Quaternion over = Slerp(a, b, 2.0f);
    EXPECT_NEAR(glm::dot(over, b), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(Slerp(a, b, 0.5f)), 1.0f, 1e-5f);
}

// The root-free distance tests give Distance(a, b) < limit's and Distance(a, b) > limit's answers
// for every pair, those whose distance rounds to the limit itself included, at limits small, plain, huge and degenerate.
TEST(MathTest, TheSquaredBoundAnswersAsTheDistanceDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float limits[] = {6.0f, 0.1f, 1e-20f, 3.4e38f, 7.0f / 3.0f, 0.0f, -1.0f, inf, std::nanf("")};
    // The fixed seed repeats the sequence on each run, so a reported pair number can be found
    // again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (const float limit : limits) {
        // Squaring the limit in float would not do: 3.4e38 overflows to infinity, and 1e-20 gives
        // 1e-40, below the normal range, where digits are lost. There are two bounds because a
        // distance equal to the limit is neither nearer nor farther.
        const float bound = SquaredDistanceBound(limit);
        const float boundAbove = SquaredDistanceBoundAbove(limit);
        // Scales the points to the limit; zero, negative, infinite and NaN limits use 1, which
        // keeps the points finite.
        const float reach = std::isfinite(limit) && limit > 0.0f ? limit : 1.0f;
        for (int i = 0; i < 20000; ++i) {
            const Vector3 a(unit(random) * reach, unit(random) * reach, unit(random) * reach);
            // Puts b about one limit away from a, where rounding decides the answer.
            Vector3 b = a + Normalized(Vector3(unit(random), unit(random), unit(random))) * reach;
            // Every fourth pair is nudged to lie a few units in the last place around the limit.
            if (i % 4 == 0) b = a + Vector3(std::nextafter(reach, (i / 4) % 2 ? inf : 0.0f), 0.0f, 0.0f);
            ASSERT_EQ(NearerThan(a, b, bound), Distance(a, b) < limit) << "limit " << limit << " pair " << i;
            ASSERT_EQ(FartherThan(a, b, boundAbove), Distance(a, b) > limit) << "limit " << limit << " pair " << i;
        }
    }
}

TEST(MathTest, SameBitsTellsTheSignOfZero) {
    EXPECT_TRUE(SameBits(Vector3(1.0f, 0.0f, 2.0f), Vector3(1.0f, 0.0f, 2.0f)));
    // Operator == takes 0.0f and -0.0f as equal, so only a comparison of the bits tells these two
    // apart.
    EXPECT_FALSE(SameBits(Vector3(1.0f, 0.0f, 2.0f), Vector3(1.0f, -0.0f, 2.0f)));
}
