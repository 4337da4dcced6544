// SoundEventTable: the 696 sound events of the game data. The world, units,
// buildings, magic, the interface and the scripts raise an event; the table
// picks one of its variants by weight, from a random stream of its own (not
// one the simulation reads), and plays it through the sound-effect player,
// positioned or not. It also starts a level's ambient sounds.
#pragma once

#include <cstdint>

constexpr int32_t SOUND_EVENT_COUNT = 696;
constexpr int32_t SOUND_EVENT_VARIANTS = 10;

struct SoundEventRecord
{
    uint32_t count = 0;
    int32_t ids[SOUND_EVENT_VARIANTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t cumulative[SOUND_EVENT_VARIANTS] = {};
};

class SoundEventTable
{
public:
    static void Build();
    static void Clear();
    static void SetEnabled(int32_t enabled);
    static int32_t IsBuilt();

    // The voice id, or 0 when nothing plays. A volume below 0 takes the
    // chosen sound's own level.
    static uint32_t PlayEvent(int32_t event, float volume, float fadeIn);
    static uint32_t PlayEventAt(int32_t event, const float* position, float fadeIn, int32_t fogCheck, float volume,
                                float minDistance, float maxDistance);
    static void StopSound(uint32_t voice, float fadeTime);
    static void SetSoundPosition(uint32_t voice, const float position[3]);
    static int32_t IsLoopingEvent(int32_t event);
    static int32_t GetEventCategory(int32_t event);
    static void StartAmbientSounds();

    // The variant a draw of 0..99 picks (-1 when the event has none).
    static int32_t PickVariant(int32_t event, uint32_t draw);
    static const SoundEventRecord* GetRecord(int32_t event);
    static void Seed(uint32_t seed);
};

// Shared by both event tables: cumulative percentages from weights.
void SoundEvents_BuildCumulative(const uint32_t* weights, uint32_t count, uint32_t* cumulative);
int32_t SoundEvents_Pick(const uint32_t* cumulative, uint32_t count, uint32_t draw);
