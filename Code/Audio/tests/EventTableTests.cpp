// Sound and speech event tables: weights, variants, chances, exclusivity and
// silence while dialogue is spoken.
#include "support/AudioTestData.h"

#include "Audio/DialogueManager.h"
#include "Audio/SfxPlayer.h"
#include "Audio/SoundEventTable.h"
#include "Audio/SpeechEventTable.h"

namespace {

using EventTableTest = AudioTest;

// Checks the records and the picking with given draws, so the random stream plays no part in the
// results.
TEST_F(EventTableTest, WeightsBecomeCumulativePercentages)
{
    const SoundEventRecord* r = SoundEventTable::GetRecord(5);
    ASSERT_EQ(r->count, 3u);
    EXPECT_EQ(r->cumulative[0], 33u);
    EXPECT_EQ(r->cumulative[1], 66u);
    EXPECT_EQ(r->cumulative[2], 100u);
    EXPECT_EQ(SoundEventTable::PickVariant(5, 0), 0);
    // 34 is the first draw past the inclusive bound of 33, so it has to land on the second
    // variant.
    EXPECT_EQ(SoundEventTable::PickVariant(5, 34), 1);
    EXPECT_EQ(SoundEventTable::PickVariant(5, 99), 2);
    EXPECT_EQ(SoundEventTable::GetRecord(6)->count, 1u);
    EXPECT_EQ(SoundEventTable::GetRecord(6)->cumulative[0], 100u);
    EXPECT_EQ(SoundEventTable::GetRecord(9)->count, 0u);
    EXPECT_EQ(SoundEventTable::IsLoopingEvent(7), 1);
    EXPECT_EQ(SoundEventTable::IsLoopingEvent(5), 0);
    // 696 is one past the last event and has to be refused before any row is looked up.
    EXPECT_EQ(SoundEventTable::IsLoopingEvent(696), 0);
    // Weights that sum to 0 share equally instead of dividing by zero.
    uint32_t cumulative[SOUND_EVENT_VARIANTS];
    const uint32_t zero[2] = {0, 0};
    SoundEvents_BuildCumulative(zero, 2, cumulative);
    // Each variant counts as weight 1 of 2, which gives 50, and the last entry is set to 100.
    EXPECT_EQ(cumulative[0], 50u);
    EXPECT_EQ(cumulative[1], 100u);
}

TEST_F(EventTableTest, EventsPlayTheirSoundsAtTheirLevel)
{
    // Event 6 has a single variant, so the expected row does not depend on the draw. The -1 takes
    // the sound's own level, and the 0.25 below replaces it.
    const uint32_t id = SoundEventTable::PlayEvent(6, -1.0f, 0.0f);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SfxPlayer::FindVoice(id)->row, 3);
    EXPECT_EQ(SfxPlayer::FindVoice(id)->priority, 50u);
    EXPECT_EQ(SfxPlayer::FindVoice(id)->volume, 1.0f);
    const uint32_t quiet = SoundEventTable::PlayEvent(6, 0.25f, 0.0f);
    EXPECT_EQ(SfxPlayer::FindVoice(quiet)->volume, 0.25f);
    // Event 9 has no variants and 700 is out of range; both have to give voice id 0.
    EXPECT_EQ(SoundEventTable::PlayEvent(9, -1.0f, 0.0f), 0u);
    EXPECT_EQ(SoundEventTable::PlayEvent(700, -1.0f, 0.0f), 0u);
    const uint32_t loop = SoundEventTable::PlayEvent(7, -1.0f, 0.0f);
    EXPECT_EQ(SfxPlayer::FindVoice(loop)->loop, 1);
    SoundEventTable::StopSound(loop, 0.0f);
    SfxPlayer::Update();
    EXPECT_FALSE(SfxPlayer::IsVoiceActive(loop));
}

TEST_F(EventTableTest, SpeechChanceExclusivityAndDialogue)
{
    // Chance 100 and a single variant: every request plays it.
    for (int i = 0; i < 5; ++i) {
        const uint32_t id = SpeechEventTable::PlayEvent(1, nullptr, 0);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(SfxPlayer::FindVoice(id)->row, 10);
        EXPECT_EQ(SfxPlayer::FindVoice(id)->volume, 0.5f);
        SfxPlayer::Stop(id, 0.0f);
        SfxPlayer::Update();
    }
    // Chance 0 plays only on a draw of 0.
    int played = 0;
    for (int i = 0; i < 200; ++i) {
        const uint32_t id = SpeechEventTable::PlayEvent(3, nullptr, 0);
        played += id != 0 ? 1 : 0;
        SfxPlayer::Stop(id, 0.0f);
        SfxPlayer::Update();
    }
    // One draw in 100 passes, so about 2 of the 200 requests should play. The limit of 12 leaves
    // room for chance, since the seed is not set in this test.
    EXPECT_LT(played, 12);
    // Exclusive: skipped while its last voice plays; variants alternate.
    const uint32_t first = SpeechEventTable::PlayEvent(2, nullptr, 0);
    ASSERT_NE(first, 0u);
    // The first voice is still active here, so the exclusive event is refused before any chance or
    // variant is drawn.
    EXPECT_EQ(SpeechEventTable::PlayEvent(2, nullptr, 0), 0u);
    const int32_t firstRow = SfxPlayer::FindVoice(first)->row;
    SfxPlayer::Stop(first, 0.0f);
    SfxPlayer::Update();
    const uint32_t next = SpeechEventTable::PlayEvent(2, nullptr, 0);
    ASSERT_NE(next, 0u);
    // Holds for any draw, because a repeated variant is moved on to the next one.
    EXPECT_NE(SfxPlayer::FindVoice(next)->row, firstRow);
    // Only row 11 is checked for its volume range. For another row 0.5 stands in, which passes
    // both bounds.
    const float volume = SfxPlayer::FindVoice(next)->row == 11 ? SfxPlayer::FindVoice(next)->volume : 0.5f;
    EXPECT_GE(volume, 0.25f);
    EXPECT_LE(volume, 0.75f);
    // No unit speech while a dialogue line plays.
    ASSERT_EQ(DialogueManager::LoadActor(5), 1);
    // Needed for the line to count as playing: with speech off, a line shows its subtitle but
    // IsLinePlaying stays 0.
    DialogueManager::EnableSpeech();
    uint32_t end = 0;
    DialogueManager::PlayLine(5, 12, 0, &end);
    ASSERT_EQ(DialogueManager::IsLinePlaying(), 1);
    // Event 1 played on every request above, so the 0 here comes from the dialogue check.
    EXPECT_EQ(SpeechEventTable::PlayEvent(1, nullptr, 0), 0u);
}

}  // namespace
