/*
 * Builds weighted variant records for the speech events and plays one when a series of tests lets
 * it through. Build has to come first; PlayEvent then checks dialogue, exclusivity and chance in
 * that order, picks a variant with the helpers shared with SoundEventTable and passes it to
 * SfxPlayer. Each record remembers its last variant, and the table remembers one exclusive voice,
 * so earlier plays affect later ones.
 */
#include "Audio/SpeechEventTable.h"

#include "Audio/AudioHooks.h"
#include "Audio/DialogueManager.h"
#include "Audio/SfxPlayer.h"
#include "Data/DatLoader.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Timer.h"

namespace {

struct TableState
{
    int32_t enabled = 1;
    int32_t built = 0;
    Z_Random random;
    SpeechEventRecord records[SPEECH_EVENT_COUNT];
    // One voice for the whole table: an exclusive event waits for the last exclusive voice of
    // whichever event started it. Other events neither wait for it nor replace it.
    uint32_t lastExclusiveVoice = 0;
};

TableState& T()
{
    static TableState state;
    return state;
}

const DatSpeechFXEventsRow* EventRow(int32_t event)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr
                           : static_cast<const DatSpeechFXEventsRow*>(data->FindRow(DAT_SpeechFXEvents, event));
}

const DatSpeechFXRow* SpeechRow(int32_t id)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSpeechFXRow*>(data->FindRow(DAT_SpeechFX, id));
}

}  // namespace

void SpeechEventTable::Build()
{
    TableState& t = T();
    if (!t.enabled)
        return;
    t.random.Seed(Z_GetTickCount());
    for (int32_t e = 0; e < SPEECH_EVENT_COUNT; ++e) {
        SpeechEventRecord& r = t.records[e];
        r = SpeechEventRecord();
        const DatSpeechFXEventsRow* row = EventRow(e);
        if (row == nullptr)
            continue;
        const uint32_t pairs[20] = {row->c4,  row->c5,  row->c6,  row->c7,  row->c8,  row->c9,  row->c10,
                                    row->c11, row->c12, row->c13, row->c14, row->c15, row->c16, row->c17,
                                    row->c18, row->c19, row->c20, row->c21, row->c22, row->c23};
        uint32_t weights[SOUND_EVENT_VARIANTS] = {};
        uint32_t count = 0;
        // Here the id 0xFFFFFFFF alone ends the list, whatever its weight, unlike the sound table,
        // which also wants a weight of 0.
        while (count < SOUND_EVENT_VARIANTS && pairs[2 * count] != 0xFFFFFFFFu) {
            r.ids[count] = static_cast<int32_t>(pairs[2 * count]);
            weights[count] = pairs[2 * count + 1];
            ++count;
        }
        r.count = count;
        SoundEvents_BuildCumulative(weights, count, r.cumulative);
        // Variant 0 counts as just played at the start, so an event with several variants does not
        // open with it.
        r.lastVariant = 0;
    }
    t.lastExclusiveVoice = 0;
    t.built = 1;
}

void SpeechEventTable::Clear()
{
    TableState& t = T();
    for (SpeechEventRecord& r : t.records)
        r = SpeechEventRecord();
    t.lastExclusiveVoice = 0;
    t.built = 0;
}

void SpeechEventTable::SetEnabled(int32_t enabled) { T().enabled = enabled != 0 ? 1 : 0; }
void SpeechEventTable::Seed(uint32_t seed) { T().random.Seed(seed); }

const SpeechEventRecord* SpeechEventTable::GetRecord(int32_t event)
{
    return event >= 0 && event < SPEECH_EVENT_COUNT ? &T().records[event] : nullptr;
}

uint32_t SpeechEventTable::PlayEvent(int32_t event, const float* position, int32_t positioned)
{
    TableState& t = T();
    if (!t.enabled || !t.built || event < 0 || event >= SPEECH_EVENT_COUNT || DialogueManager::IsLinePlaying())
        return 0;
    SpeechEventRecord& r = t.records[event];
    if (r.count == 0)
        return 0;
    const DatSpeechFXEventsRow* row = EventRow(event);
    if (row == nullptr)
        return 0;
    const bool exclusive = row->c1 != 0;
    if (exclusive && SfxPlayer::IsVoiceActive(t.lastExclusiveVoice))
        return 0;
    const uint32_t chance = t.random.Next() % 100u;
    // The draw is 0 to 99 and equality passes: a c2 of 100 lets every draw through, 30 lets 0 to
    // 30 through, and 0 passes only on a draw of 0.
    if (static_cast<int32_t>(chance) > row->c2)
        return 0;
    int32_t variant = SoundEvents_Pick(r.cumulative, r.count, t.random.Next() % 100u);
    // A repeat moves on to the next variant and wraps at the end: with three variants, picking 2
    // after 2 gives 0. A single variant wraps to itself and so does repeat.
    if (static_cast<uint32_t>(variant) == r.lastVariant)
        variant = static_cast<uint32_t>(variant) + 1 >= r.count ? 0 : variant + 1;
    // Stored before the speech row is checked, so a variant that turns out to have no row still
    // counts as the last one.
    r.lastVariant = static_cast<uint32_t>(variant);
    const int32_t id = r.ids[variant];
    const DatSpeechFXRow* speech = id >= 0 && static_cast<uint32_t>(id) < SFX_SPEECH_ROWS ? SpeechRow(id) : nullptr;
    if (speech == nullptr)
        return 0;
    float volume = speech->c3;
    // Equal bounds use the fixed volume and take no draw from the random stream.
    if (speech->c3 != speech->c4)
        volume = t.random.NextFloat(speech->c3, speech->c4);
    uint32_t voice = 0;
    // position is passed on only in the positioned case, so other callers may give nullptr.
    if (positioned)
        SfxPlayer::PlaySpeechAt(id, &voice, speech->c2, volume, position, 20.0f, 40.0f);
    else
        SfxPlayer::PlaySpeech(id, &voice, 0, volume, 0.0f);
    if (exclusive)
        t.lastExclusiveVoice = voice;
    return voice;
}
