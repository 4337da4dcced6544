// The sound manager: interface sounds by kind and clan, their throttle on
// game time, and a start with no sound-effect channels.
#include "support/AudioTestData.h"

#include "Audio/DialogueManager.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "sound/Z_Sound.h"

namespace {

using SoundManagerTest = AudioTest;

int32_t AnyVoice()
{
    int32_t any = 0;
    SfxPlayer::AnyVoiceActive(&any);
    return any;
}

TEST_F(SoundManagerTest, InterfaceSoundsFollowThePlayerAndTheClan)
{
    SoundManager::PlayUISound(1, 12, 0);
    EXPECT_EQ(AnyVoice(), 0);
    SoundManager::PlayUISound(1, 12, 1);
    EXPECT_EQ(AnyVoice(), 1);
    SfxPlayer::StopAll(0.0f);
    SfxPlayer::Update();
    SoundManager::PlayUISound(0, 25, 0);
    EXPECT_EQ(AnyVoice(), 0);
    // Kind 18 plays at most once in 20 s of game time.
    sGameTime = 30000;
    SoundManager::PlayUISound(0, 18, 0);
    EXPECT_EQ(AnyVoice(), 1);
    SfxPlayer::StopAll(0.0f);
    SfxPlayer::Update();
    sGameTime = 45000;
    SoundManager::PlayUISound(0, 18, 0);
    EXPECT_EQ(AnyVoice(), 0);
    sGameTime = 50000;
    SoundManager::PlayUISound(0, 18, 0);
    EXPECT_EQ(AnyVoice(), 1);
}

TEST_F(SoundManagerTest, NoEffectChannelsLeavesDialogueAndMusic)
{
    SoundManager::Shutdown();
    SoundManager::SetChannelCount(0);
    ASSERT_EQ(SoundManager::Init(), 0);
    EXPECT_EQ(SfxPlayer::IsEnabled(), 0);
    SoundManager::PlayUISound(0, 12, 1);
    EXPECT_EQ(AnyVoice(), 0);
    // Dialogue finds no mono channel.
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    DialogueManager::EnableSpeech();
    uint32_t end = 0;
    EXPECT_EQ(DialogueManager::PlayLine(5, 12, 0, &end), 0);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    SoundManager::Shutdown();
    SoundManager::SetEnabled(1);
    SoundManager::SetChannelCount(4);
    ASSERT_EQ(SoundManager::Init(), 0);
}

TEST_F(SoundManagerTest, SettingsAreClamped)
{
    SoundManager::SetTimerPeriod(10);
    EXPECT_EQ(SoundManager::GetTimerPeriod(), 30);
    SoundManager::SetTimerPeriod(99);
    EXPECT_EQ(SoundManager::GetTimerPeriod(), 60);
    SoundManager::SetTimerResolution(5);
    SoundManager::SetTimerResolution(11);
    EXPECT_EQ(SoundManager::GetTimerResolution(), 5);
}

}  // namespace
