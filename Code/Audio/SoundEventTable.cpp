/*
 * Turns the weighted variant lists of the game data into one record per sound event and plays an
 * event by drawing one of its variants. Build has to run before Choose can give anything but -1,
 * and Clear takes the table back to that state. PlayEvent and PlayEventAt both get the wave and
 * volume from Choose, read the loop flag from the event's row and hand the sound to SfxPlayer. The
 * records, the two flags and the random stream sit in one static state that the methods share.
 */
#include "Audio/SoundEventTable.h"

#include "Audio/AudioHooks.h"
#include "Audio/SfxPlayer.h"
#include "Data/DatLoader.h"
#include "sound/Z_Sound.h"
#include "z_standard/Z_Random.h"
#include "z_standard/Z_Timer.h"

namespace {

// The unnamed namespace keeps this type apart from the TableState in SpeechEventTable.cpp, which
// has other members.
struct TableState
{
    int32_t enabled = 1;
    int32_t built = 0;
    Z_Random random;
    SoundEventRecord records[SOUND_EVENT_COUNT];
};

TableState& T()
{
    static TableState state;
    return state;
}

const DatSoundEventsRow* EventRow(int32_t event)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSoundEventsRow*>(data->FindRow(DAT_SoundEvents, event));
}

const DatSoundsRow* WaveRow(int32_t wave)
{
    const DatLoader* data = AudioGame::Data();
    return data == nullptr ? nullptr : static_cast<const DatSoundsRow*>(data->FindRow(DAT_Sounds, wave));
}

// Chooses the wave of an event and its volume; -1 when nothing plays.
int32_t Choose(int32_t event, float* volume)
{
    TableState& t = T();
    if (!t.enabled || !t.built || event < 0 || event >= SOUND_EVENT_COUNT)
        return -1;
    const SoundEventRecord& r = t.records[event];
    if (r.count == 0)
        return -1;
    // The remainder is 0 to 99, the range the cumulative percentages are built for.
    const int32_t variant = SoundEvents_Pick(r.cumulative, r.count, t.random.Next() % 100u);
    const int32_t wave = variant >= 0 ? r.ids[variant] : -1;
    if (wave < 0 || wave >= static_cast<int32_t>(SFX_SOUND_ROWS))
        return -1;
    // PlayEvent and PlayEventAt dereference WaveRow(wave) without a test of their own, so a wave
    // without a row has to be refused here.
    const DatSoundsRow* row = WaveRow(wave);
    if (row == nullptr)
        return -1;
    // volume goes in and out: a negative request is replaced by the row's c4, while 0 is kept as a
    // real volume.
    if (*volume < 0.0f)
        *volume = row->c4;
    return wave;
}

}  // namespace

// Writes running sums of each variant's share of 100, fractions cut off. Weights 1, 1, 1 give 33,
// 66 and 99, and the last is then raised to 100. The output needs room for SOUND_EVENT_VARIANTS
// entries whatever count is, because those past count are set to 0.
void SoundEvents_BuildCumulative(const uint32_t* weights, uint32_t count, uint32_t* cumulative)
{
    float sum = 0.0f;
    for (uint32_t l = 0; l < count; ++l)
        sum += static_cast<float>(weights[l]);
    for (uint32_t l = 0; l < SOUND_EVENT_VARIANTS; ++l) {
        if (l >= count) {
            cumulative[l] = 0;
            continue;
        }
        // All weights 0: the variants share equally.
        const float w = sum > 0.0f ? static_cast<float>(weights[l]) : 1.0f;
        const float total = sum > 0.0f ? sum : static_cast<float>(count);
        const float p = w * (100.0f / total);
        cumulative[l] = static_cast<uint32_t>(p) + (l > 0 ? cumulative[l - 1] : 0u);
    }
    // Gives the last variant what the cut fractions lost, so a draw of 0 to 99 finds an entry. The
    // test keeps an empty list from writing in front of the array.
    if (count >= 1)
        cumulative[count - 1] = 100;
}

// Takes the first entry that is not below the draw. With 33, 66, 100, draws 0 to 33 give variant
// 0, 34 to 66 give 1 and 67 to 99 give 2. A draw above the last entry falls to the last variant.
int32_t SoundEvents_Pick(const uint32_t* cumulative, uint32_t count, uint32_t draw)
{
    for (uint32_t l = 0; l < count; ++l)
        if (cumulative[l] >= draw)
            return static_cast<int32_t>(l);
    return count > 0 ? static_cast<int32_t>(count - 1) : -1;
}

void SoundEventTable::Build()
{
    TableState& t = T();
    if (!t.enabled)
        return;
    t.random.Seed(Z_GetTickCount());
    for (int32_t e = 0; e < SOUND_EVENT_COUNT; ++e) {
        SoundEventRecord& r = t.records[e];
        // Reset before the row is looked up, so an event without a row ends with count 0 instead
        // of variants from an earlier Build.
        r = SoundEventRecord();
        const DatSoundEventsRow* row = EventRow(e);
        if (row == nullptr)
            continue;
        const int32_t pairs[20] = {row->c5,  row->c6,  row->c7,  row->c8,  row->c9,  row->c10, row->c11,
                                   row->c12, row->c13, row->c14, row->c15, row->c16, row->c17, row->c18,
                                   row->c19, row->c20, row->c21, row->c22, row->c23, row->c24};
        uint32_t weights[SOUND_EVENT_VARIANTS] = {};
        uint32_t count = 0;
        while (count < SOUND_EVENT_VARIANTS) {
            const int32_t id = pairs[2 * count];
            const int32_t weight = pairs[2 * count + 1];
            // Only the pair -1 and 0 ends the list early. An id of -1 with another weight is
            // stored and, when drawn, makes Choose return -1, which gives the event a share of
            // silence.
            if (id == -1 && weight == 0)
                break;
            r.ids[count] = id;
            weights[count] = static_cast<uint32_t>(weight);
            ++count;
        }
        r.count = count;
        SoundEvents_BuildCumulative(weights, count, r.cumulative);
    }
    t.built = 1;
}

void SoundEventTable::Clear()
{
    TableState& t = T();
    for (SoundEventRecord& r : t.records)
        r = SoundEventRecord();
    t.built = 0;
}

void SoundEventTable::SetEnabled(int32_t enabled) { T().enabled = enabled != 0 ? 1 : 0; }
int32_t SoundEventTable::IsBuilt() { return T().built; }
void SoundEventTable::Seed(uint32_t seed) { T().random.Seed(seed); }

uint32_t SoundEventTable::PlayEvent(int32_t event, float volume, float fadeIn)
{
    const int32_t wave = Choose(event, &volume);
    if (wave < 0)
        return 0;
    const DatSoundEventsRow* row = EventRow(event);
    uint32_t id = 0;
    SfxPlayer::PlaySound(wave, &id, Z_SOUND_GROUP_MONO, WaveRow(wave)->c2, row != nullptr ? row->c3 != 0 : 0, volume,
                         0.0f, fadeIn);
    return id;
}

uint32_t SoundEventTable::PlayEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck,
                                      float volume, float minDistance, float maxDistance)
{
    const int32_t wave = Choose(event, &volume);
    if (wave < 0)
        return 0;
    const DatSoundEventsRow* row = EventRow(event);
    uint32_t id = 0;
    SfxPlayer::PlaySoundAt(wave, event, &id, Z_SOUND_GROUP_MONO, WaveRow(wave)->c2,
                           row != nullptr ? row->c3 != 0 : 0, volume, position, minDistance, maxDistance, fadeIn,
                           fogCheck);
    return id;
}

void SoundEventTable::StopSound(uint32_t voice, float fadeTime)
{
    if (T().enabled)
        SfxPlayer::Stop(voice, fadeTime);
}

void SoundEventTable::SetSoundPosition(uint32_t voice, const float position[3])
{
    if (T().enabled)
        SfxPlayer::SetVoicePosition(voice, position);
}

int32_t SoundEventTable::IsLoopingEvent(int32_t event)
{
    // Reads the data row itself and does not ask for a built table, so it can answer before Build.
    // GetEventCategory asks for built and not for enabled.
    if (!T().enabled || event < 0 || event >= SOUND_EVENT_COUNT)
        return 0;
    const DatSoundEventsRow* row = EventRow(event);
    return row != nullptr && row->c3 != 0 ? 1 : 0;
}

int32_t SoundEventTable::GetEventCategory(int32_t event)
{
    if (!T().built || event < 0 || event >= SOUND_EVENT_COUNT)
        return 0;
    const DatSoundEventsRow* row = EventRow(event);
    return row != nullptr ? row->c2 : 0;
}

void SoundEventTable::StartAmbientSounds()
{
    if (!T().enabled || !AudioGame::MapSoundsEnabled())
        return;
    const AudioGameHooks& hooks = Audio_GetGameHooks();
    if (hooks.forEachAmbientSound == nullptr)
        return;
    hooks.forEachAmbientSound(
        [](const AmbientSoundMarker& m, void*) {
            SoundEventTable::PlayEventAt(m.event, m.position, 1.0f, 0, m.volume, m.minDistance, m.maxDistance);
        },
        nullptr);
}

int32_t SoundEventTable::PickVariant(int32_t event, uint32_t draw)
{
    if (event < 0 || event >= SOUND_EVENT_COUNT)
        return -1;
    // Before Build and after Clear the count is 0, so the pick is -1 without a test of the built
    // flag.
    const SoundEventRecord& r = T().records[event];
    return SoundEvents_Pick(r.cumulative, r.count, draw);
}

const SoundEventRecord* SoundEventTable::GetRecord(int32_t event)
{
    // Points into the static table: the address stays good, but Build and Clear overwrite what it
    // shows.
    return event >= 0 && event < SOUND_EVENT_COUNT ? &T().records[event] : nullptr;
}
