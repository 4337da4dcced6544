// Pathing groups: units that move together.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class PathingGroupManager
{
public:
    // Per-turn step.
    static void Update();
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Level start: the 500 groups, all free.
    static void Init();
    // Level end.
    static void Reset();
};
