// Dialogue: actors, lines with subtitles, end times, speech switched off and
// unloading while a line plays.
#include "support/AudioTestData.h"

#include "Audio/DialogueManager.h"
#include "sound/Z_Sound.h"

namespace {

using DialogueTest = AudioTest;

TEST_F(DialogueTest, ActorsAreCountedAndLinesEndOnTime)
{
    uint32_t end = 99;
    EXPECT_EQ(DialogueManager::PlayLine(37, 12, 0, &end), 0);
    EXPECT_EQ(end, 0u);
    EXPECT_EQ(DialogueManager::LoadActor(37), 0);
    EXPECT_EQ(DialogueManager::LoadActor(4), 0);  // no row
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    DialogueManager::UnloadActor(5);
    EXPECT_EQ(DialogueManager::IsActorLoaded(5), 1);
    // Speech off, subtitles on: the subtitle shows and the line counts as played.
    DialogueManager::EnableSubtitles();
    EXPECT_EQ(DialogueManager::PlayLine(5, 12, 10000, &end), 1);
    EXPECT_EQ(end, 13250u);
    ASSERT_EQ(sSubtitles.size(), 1u);
    EXPECT_EQ(sSubtitles[0], u"Where is the river?");
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    // A line without subtitle text plays its audio but reports 0.
    DialogueManager::EnableSpeech();
    EXPECT_EQ(DialogueManager::PlayLine(5, 13, 0, &end), 0);
    EXPECT_EQ(end, 1000u);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 1);
    Run(1200);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    // A missing line file: no audio.
    EXPECT_EQ(DialogueManager::PlayLine(5, 14, 0, &end), 0);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    DialogueManager::UnloadActor(5);
    EXPECT_EQ(DialogueManager::IsActorLoaded(5), 0);
}

TEST_F(DialogueTest, SpeechOffFadesTheLineOut)
{
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    DialogueManager::EnableSpeech();
    DialogueManager::EnableSubtitles();
    uint32_t end = 0;
    ASSERT_EQ(DialogueManager::PlayLine(5, 12, 0, &end), 1);
    Run(200);
    DialogueManager::DisableSpeech();
    Run(400);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 1);
    Run(200);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    // The volume is taken when a line starts; muting remembers it.
    DialogueManager::SetVolume(0.5f);
    DialogueManager::SetMute(1);
    EXPECT_EQ(DialogueManager::GetVolume(), 0.0f);
    DialogueManager::SetVolume(0.25f);
    DialogueManager::SetMute(0);
    EXPECT_EQ(DialogueManager::GetVolume(), 0.25f);
}

TEST_F(DialogueTest, UnloadWaitsForTheLastLineAndGivesUpInTime)
{
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    DialogueManager::EnableSpeech();
    uint32_t end = 0;
    DialogueManager::PlayLine(5, 12, 0, &end);
    Z_Sound::MixerTick();
    ASSERT_EQ(DialogueManager::IsLinePlaying(), 1);
    // Nothing mixes while the main thread waits here: the wait ends after
    // its time-out with the line stopped.
    DialogueManager::UnloadActor(5);
    EXPECT_EQ(DialogueManager::IsLinePlaying(), 0);
    EXPECT_EQ(DialogueManager::IsActorLoaded(5), 0);
}

}  // namespace
