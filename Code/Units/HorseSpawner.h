// Wild horses.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class HorseSpawner
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Places the level's wild horses (new games).
    static void Populate();
    static void Reset();

    // The ambient-life row of a horse-marker type, as its Creatures row
    // names it (-1 none).
    static int32_t AmbientIndexOfType(int32_t type);
};
