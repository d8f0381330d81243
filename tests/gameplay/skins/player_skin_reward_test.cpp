/*
 * Runs the reward component against a started skins controller and checks it through the notices,
 * the active skin and its object's active flag. StartSkins comes first in each test: it unlocks
 * and wears A, which leaves B and C locked for the rewards to work on. Unlock notices then reach
 * an enabled reward, which hides its own object when the skin matches and the flag is set.
 */
#include <gtest/gtest.h>

#include "gameplay/player_skin_reward.h"
#include "skins_fixture.h"

using C = PlayerSkinsController;

class PlayerSkinRewardTest : public SkinsTest {
protected:
    PlayerSkinReward& Reward(const std::string& skinID, bool disableIfSkinIsUnlocked) {
        // Set up inactive, as the scene loads it, so the fields are in place when it enables.
        auto& object = E().CreateObject("reward " + skinID);
        object.SetActive(false);
        auto& reward = object.AddComponent<PlayerSkinReward>();
        reward.skinID = skinID;
        reward.disableIfSkinIsUnlocked = disableIfSkinIsUnlocked;
        object.SetActive(true);
        return reward;
    }
    static bool Shown(const PlayerSkinReward& reward) { return reward.GetSceneObject().ActiveSelf(); }
};

TEST_F(PlayerSkinRewardTest, ApplyingUnlocksTheSkinAndPutsItOn) {
    StartSkins();
    notices.clear();
    Reward("B", false).ApplyReward();
    EXPECT_EQ(notices, (Strings{"unlocked B", "selected B"}));
    EXPECT_EQ(ActiveId(), "B");
}

TEST_F(PlayerSkinRewardTest, ItHidesItselfWhenItsSkinIsUnlockedByAnyPathAndOnlyWhenAskedTo) {
    StartSkins();
    auto& hiding = Reward("B", true);
    auto& staying = Reward("B", false);
    auto& other = Reward("C", true);
    C::UnlockSkin("B", false);  // not through the reward
    EXPECT_FALSE(Shown(hiding));
    EXPECT_TRUE(Shown(staying));
    EXPECT_TRUE(Shown(other));
    // Enabling it again does not hide it, though B is already unlocked; C's notice must then leave
    // it alone.
    hiding.GetSceneObject().SetActive(true);
    C::UnlockSkin("C", false);
    EXPECT_TRUE(Shown(hiding)) << "another skin's unlock";
    EXPECT_FALSE(Shown(other));
}

TEST_F(PlayerSkinRewardTest, OnlyAnEnabledRewardListens) {
    StartSkins();
    // The fixture's own watcher is already subscribed, so the counts are compared with this one,
    // not with zero.
    const size_t before = C::SkinUnlocked().Count();
    auto& reward = Reward("B", true);
    EXPECT_EQ(C::SkinUnlocked().Count(), before + 1);
    reward.SetEnabled(false);
    EXPECT_EQ(C::SkinUnlocked().Count(), before);
    C::UnlockSkin("B", false);
    EXPECT_TRUE(Shown(reward)) << "unlocked while it was disabled";

    auto& gone = Reward("C", true);
    E().Destroy(gone.GetSceneObject());
    // The count is read after a frame, once the destruction has gone through.
    Frames(1);
    EXPECT_EQ(C::SkinUnlocked().Count(), before);
    C::UnlockSkin("C", false);  // would reach a destroyed reward if it still listened
}

TEST_F(PlayerSkinRewardTest, TheDisableCheckNeedsTheFlagAndAnUnlockedSkin) {
    StartSkins();
    struct Case {
        const char* skin;
        bool flag;
        bool disable;
    } cases[] = {{"A", true, true}, {"A", false, false}, {"B", true, false}, {"B", false, false}};
    // After StartSkins A is unlocked and B locked, so the four rows cover both values of each
    // condition.
    for (const auto& c : cases) {
        EXPECT_EQ(Reward(c.skin, c.flag).CheckDisableState(), c.disable) << c.skin << (c.flag ? " with" : " without") << " the flag";
    }
}
