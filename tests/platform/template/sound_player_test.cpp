/*
 * Checks that played clips go into the history, that a null clip adds nothing, and that a clip
 * asked for again within the minimum delay passed with the call is skipped.
 */
#include <gtest/gtest.h>

#include "platform/template/audio/sound_player.h"
#include "support/engine_fixture.h"

using tmpl::SoundPlayer;

class SoundPlayerTest : public EngineTest {};

TEST_F(SoundPlayerTest, PlaysAreRecordedAndAClipWithinItsMinimumDelayIsSkipped) {
    const auto clip = tmpl::MakeAudioClip("Spawn");
    SoundPlayer::PlaySound(clip, 0.7f, 1.0f, 0.0f);
    SoundPlayer::PlaySound(SoundPlayer::Library().buttonSound);
    SoundPlayer::PlaySound(nullptr);
    ASSERT_EQ(SoundPlayer::History().size(), 2u);
    EXPECT_EQ(SoundPlayer::History()[0].clip, "Spawn");
    EXPECT_FLOAT_EQ(SoundPlayer::History()[0].volume, 0.7f);
    EXPECT_EQ(SoundPlayer::History()[1].clip, "ButtonClick");

    SoundPlayer::PlaySound(clip, 1.0f, 1.0f, 0.5f);  // just played: too soon
    // Waiting exactly the delay is enough: the history grows from two entries to three.
    Advance(0.5);
    SoundPlayer::PlaySound(clip, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(SoundPlayer::History().size(), 3u);
}
