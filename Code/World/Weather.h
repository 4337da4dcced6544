// Weather: humidity, rain and clouds.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class Weather
{
public:
    // Per-turn step.
    static void Update();
    static float GetActualHumidity();
    static float GetDesiredHumidity();
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
};
