/*
 * Checks that a chest unlocks only once and that the notice names the chest that opened.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/template/chests/chest.h"
#include "support/engine_fixture.h"

using tmpl::Chest;

class ChestTest : public EngineTest {};

TEST_F(ChestTest, AChestUnlocksOnceAndSaysWhichOneOpened) {
    auto& first = E().CreateObject("Chest A").AddComponent<Chest>();
    auto& second = E().CreateObject("Chest B").AddComponent<Chest>();
    std::vector<Chest*> unlocked;
    // The event belongs to the class, so one subscription hears both chests; the refused second
    // Unlock must add no entry.
    Chest::OnChestUnlocked().Subscribe(
        engine::Event<Chest&>::Handler::FromCallable(&unlocked, [&](Chest& chest) { unlocked.push_back(&chest); }));

    EXPECT_TRUE(second.Unlock());
    EXPECT_FALSE(second.Unlock());
    EXPECT_TRUE(second.IsUnlocked());
    EXPECT_FALSE(first.IsUnlocked());
    EXPECT_EQ(unlocked, (std::vector<Chest*>{&second}));
}
