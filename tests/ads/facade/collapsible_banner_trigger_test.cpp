/*
 * Checks that a character leaving a trigger volume brings up the collapsible banner, while a
 * character entering or another layer leaving does not. The constructor starts both SDKs and
 * completes the adaptive load, then the collapsible one, so a banner is ready before the zone
 * exists. The table then drives Enter and Exit on the volume and looks at both the log and the
 * screen.
 */
#include "ads/core/collapsible_banner_trigger.h"

#include <gtest/gtest.h>

#include "ads/core/ads_utility.h"
#include "platform/template/world/physics_layers.h"
#include "support/game_scene_fixture.h"

class CollapsibleBannerTriggerTest : public GameSceneTest {
protected:
    CollapsibleBannerTriggerTest() {
        AdsUtility::Initiate();
        StartMediationSdk();
        StartBannerNetworkSdk();
        AdsUtility::InitializeBanner("adaptive", "collapsible", 1.0f);
        Frames(1);
        Network().CompleteLoad(AdaptiveView());
        RunUntil([this] { return CollapsibleView() != 0; }, 6.0);
        Network().CompleteLoad(CollapsibleView());
        Frames(1);

        auto& zone = E().CreateObject("BannerZone");
        volume = &zone.AddComponent<engine::TriggerVolume>();
        zone.AddComponent<CollapsibleBannerTrigger>();
    }

    engine::TriggerVolume* volume = nullptr;
};

TEST_F(CollapsibleBannerTriggerTest, OnlyACharacterLeavingAsksForTheCollapsibleBanner) {
    struct Case {
        const char* name;
        int layer;
        bool leaves;
        bool asks;
    };
    // The asking case stays last: the rows share one zone and one banner, so a view it put up
    // could still be on screen for a later row expecting none.
    const Case cases[] = {
        {"character enters", tmpl::PhysicsLayers::Character, false, false},
        {"enemy leaves", tmpl::PhysicsLayers::Enemy, true, false},
        {"default layer leaves", tmpl::PhysicsLayers::Default, true, false},
        {"character leaves", tmpl::PhysicsLayers::Character, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& other = E().CreateObject(c.name);
        other.SetLayer(c.layer);
        logs->Clear();
        if (c.leaves) {
            volume->Exit(other);
        } else {
            volume->Enter(other);
        }
        EXPECT_EQ(logs->Count("SHOW COLLAPSIBLE BANNER"), c.asks ? 1u : 0u);
        ASSERT_EQ(logs->Texts(engine::LogLevel::Warning).empty(), !c.asks) << "the line is a warning";
        Advance(1.0);
        EXPECT_EQ(OnScreen(CollapsibleView()), c.asks);
    }
}
