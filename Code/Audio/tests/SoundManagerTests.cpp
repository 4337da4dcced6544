// The sound manager: interface sounds by kind and clan, their throttle on
// game time, and a start with no sound-effect channels.
#include "support/AudioTestData.h"

#include "Audio/DialogueManager.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundManager.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Registry.h"

#include <cstdlib>

namespace {

using SoundManagerTest = AudioTest;

// Tells whether a request was heard: PlayUISound's own result is not looked at, so an active
// effect voice is the evidence.
int32_t AnyVoice()
{
    int32_t any = 0;
    SfxPlayer::AnyVoiceActive(&any);
    return any;
}

TEST_F(SoundManagerTest, InterfaceSoundsFollowThePlayerAndTheClan)
{
    // Player 1 is not the local player (sLocalPlayer is 0), so kind 12 stays silent until the last
    // argument is 1, which lifts that check.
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
    // 15 s after the first play the request is refused; at 50000 exactly 20 s have passed and it
    // plays. The refusal does not restart the wait, or only 5 s would have counted.
    sGameTime = 45000;
    SoundManager::PlayUISound(0, 18, 0);
    EXPECT_EQ(AnyVoice(), 0);
    sGameTime = 50000;
    SoundManager::PlayUISound(0, 18, 0);
    EXPECT_EQ(AnyVoice(), 1);
}

TEST_F(SoundManagerTest, NoEffectChannelsLeavesDialogueAndMusic)
{
    // Zero channels is still a successful start; the manager SetUp started is stopped first so
    // that Init runs with the new count.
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

TEST_F(SoundManagerTest, VolumesAndMutesComeBackFromTheSettingsStore)
{
    // The store is reopened after OT_REGISTRY_DIR points at the scratch folder, so the saved
    // values go there and TearDown deletes them.
    Z_RegClose();
    setenv("OT_REGISTRY_DIR", m_Root.c_str(), 1);
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    Z_Sound::SetMasterVolume(0.5f, 0.0f);
    SoundManager::SaveMasterVolume();
    SfxPlayer::SetVolume(0.25f);
    SfxPlayer::SaveVolume();
    DialogueManager::SetVolume(0.5f);
    // Muted after the volume is set, so the save has to keep the mute and the 0.5 behind it apart.
    DialogueManager::SetMute(1);
    DialogueManager::SaveVolume();
    MusicPlayer::SetVolume(0.75f, 0.0f);
    MusicPlayer::SaveVolume();
    Z_RegClose();
    // A store that existed before is read at the next start.
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    SoundManager::Shutdown();
    ASSERT_EQ(SoundManager::Init(), 0);
    float v = 0.0f;
    Z_Sound::GetMasterVolume(&v);
    EXPECT_EQ(v, 0.5f);
    SfxPlayer::GetVolume(&v);
    EXPECT_EQ(v, 0.25f);
    EXPECT_EQ(DialogueManager::IsMuted(), 1);
    EXPECT_EQ(DialogueManager::GetUnmutedVolume(), 0.5f);
    MusicPlayer::GetVolume(&v);
    EXPECT_EQ(v, 0.75f);
    // A value that is not a number counts as silence.
    Z_RegWriteDWord(Z_String(u"MusicVolume"), 0x7FC00000u);
    Z_RegClose();
    Z_RegOpen(Z_String(u"Orvane Tessel"), 1.0f);
    SoundManager::Shutdown();
    ASSERT_EQ(SoundManager::Init(), 0);
    MusicPlayer::GetVolume(&v);
    EXPECT_EQ(v, 0.0f);
    Z_RegClose();
    unsetenv("OT_REGISTRY_DIR");
}

TEST_F(SoundManagerTest, SettingsAreClamped)
{
    // 10 rises to the lower bound 30 and 99 falls to the upper bound 60.
    SoundManager::SetTimerPeriod(10);
    EXPECT_EQ(SoundManager::GetTimerPeriod(), 30);
    SoundManager::SetTimerPeriod(99);
    EXPECT_EQ(SoundManager::GetTimerPeriod(), 60);
    SoundManager::SetTimerResolution(5);
    SoundManager::SetTimerResolution(11);
    EXPECT_EQ(SoundManager::GetTimerResolution(), 5);
}

}  // namespace
