// SpeechEventTable: the 680 unit speech events. An event plays only with its
// chance, never repeats the variant it played last, can be one at a time,
// draws its volume between the speech row's bounds, and stays silent while a
// dialogue line is spoken. Its random stream is its own.
#pragma once

#include <cstdint>

#include "Audio/SoundEventTable.h"

constexpr int32_t SPEECH_EVENT_COUNT = 680;

struct SpeechEventRecord
{
    uint32_t count = 0;
    int32_t ids[SOUND_EVENT_VARIANTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint32_t cumulative[SOUND_EVENT_VARIANTS] = {};
    uint32_t lastVariant = 0;
};

class SpeechEventTable
{
public:
    static void Build();
    static void Clear();
    static void SetEnabled(int32_t enabled);
    // The voice id, or 0 when nothing plays.
    static uint32_t PlayEvent(int32_t event, const float* position, int32_t positioned);

    static const SpeechEventRecord* GetRecord(int32_t event);
    static void Seed(uint32_t seed);
};
