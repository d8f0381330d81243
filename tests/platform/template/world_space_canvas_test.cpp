/*
 * Moves a player around a panel and checks that the panel's canvas is enabled only while the
 * distance is below 6.
 */
#include <gtest/gtest.h>

#include "platform/template/characters/player_behavior.h"
#include "platform/template/ui/world_space_canvas.h"
#include "support/engine_fixture.h"

class WorldSpaceCanvasTest : public EngineTest {};

TEST_F(WorldSpaceCanvasTest, TheCanvasShowsOnlyWhileThePlayerIsNearerThanTheHideDistance) {
    auto& player = E().CreateObject("player").AddComponent<tmpl::PlayerBehavior>();
    player.SetPosition(engine::Vector3(0.0f, 0.0f, 20.0f));
    auto& panel = E().CreateObject("panel").AddComponent<tmpl::WorldSpaceCanvas>();
    ASSERT_TRUE(panel.GetCanvas());
    EXPECT_TRUE(panel.GetCanvas()->worldSpace);
    EXPECT_FALSE(panel.GetCanvas()->IsEnabled());  // hidden from its creation on

    struct Case {
        engine::Vector3 at;
        bool shown;
    };
    // The point (3, 3, 3) is sqrt(27), about 5.2, away and so within reach, although its
    // coordinates add up to 9.
    const Case cases[] = {
        {{0.0f, 0.0f, 5.99f}, true},
        {{0.0f, 6.0f, 0.0f}, false},  // three-dimensional, and 6 itself is too far
        {{3.0f, 3.0f, 3.0f}, true},
        {{0.0f, 0.0f, 6.01f}, false},
    };
    for (const auto& c : cases) {
        player.SetPosition(c.at);
        // The frame between move and check lets the panel pick up the new distance.
        Frames(1);
        EXPECT_EQ(panel.GetCanvas()->IsEnabled(), c.shown) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
}
