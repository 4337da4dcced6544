// Fog of war and line of sight of every player.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class FogOfWar
{
public:
    // Recomputes what each player sees (once per game turn).
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // The unit-sight (building-sight) maps of all ten players are recomputed
    // at the next update.
    static void MarkAllUnitSightDirty();
    static void MarkAllBuildingSightDirty();
    static uint32_t GetSightDirtyCount();
};
