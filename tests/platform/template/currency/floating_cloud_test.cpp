/*
 * Checks the icon clouds that fly between two rectangles and call back on landing. Each spawn that
 * can fly is recorded as a flight, which the tests read directly while moving time forward.
 */
#include <gtest/gtest.h>

#include "platform/template/currency/floating_cloud.h"
#include "support/engine_fixture.h"

using tmpl::FloatingCloud;

class FloatingCloudTest : public EngineTest {
protected:
    FloatingCloudTest()
        : from(E().CreateObject("Offer").AddComponent<engine::RectTransform>()),
          to(E().CreateObject("Coins Panel").AddComponent<engine::RectTransform>()) {}

    engine::RectTransform& from;
    engine::RectTransform& to;
    int hits = 0;
};

TEST_F(FloatingCloudTest, IconsLandOnceAfterTheirFlightInRealTime) {
    // Game time stands still from here on, so the landing below can only be driven by real time.
    E().GetClock().SetTimeScale(0.0f);
    FloatingCloud::SpawnCurrency("Coins", from, to, 25, "+25", [&] { ++hits; });
    ASSERT_EQ(FloatingCloud::Flights().size(), 1u);
    const auto& flight = FloatingCloud::Flights()[0];
    EXPECT_EQ(flight.key, "Coins");
    EXPECT_EQ(flight.elements, 25);
    EXPECT_EQ(flight.text, "+25");
    EXPECT_EQ(flight.to.Get(), &to);
    EXPECT_EQ(FloatingCloud::FlightsInAir(), 1u);

    // The landing falls between 0.55 and 0.65 seconds; the further second shows that the callback
    // does not run again.
    Advance(0.55);
    EXPECT_EQ(hits, 0);
    Advance(0.1);
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(FloatingCloud::Flights()[0].landed);
    Advance(1.0);
    EXPECT_EQ(hits, 1);
}

TEST_F(FloatingCloudTest, CloudsThatCannotFlyCallBackAtOnce) {
    FloatingCloud::SpawnCurrency("Coins", from, to, 0, "", [&] { ++hits; });
    FloatingCloud::SpawnCurrency("Diamonds", from, to, 5, "", [&] { ++hits; });
    FloatingCloud::SpawnCurrency("Wood", from, to, -3, "", [&] { ++hits; });
    FloatingCloud::SpawnCurrency("Wood", from, to, 3, "", nullptr);
    // Zero icons, an unknown name and a negative count call back without any time passing. The
    // fourth cloud has no callback, so it adds nothing.
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(logs->Count("Currency cloud: no currency is named \"Diamonds\"; nothing flies"), 1u);
    EXPECT_EQ(logs->Count("Currency cloud: cannot fly -3 icons of Wood"), 1u);
    Advance(1.0);
    EXPECT_EQ(FloatingCloud::FlightsInAir(), 0u);
}
