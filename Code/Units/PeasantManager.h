// The peasants' shared work (rice, water, building).
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class PeasantManager
{
public:
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // flag 1 writes the sync record to the game log; flag 0 returns its checksum.
    static uint32_t LogSyncData(int32_t flag);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    static void Init();
    static void Shutdown();
    // After a saved game's sections: links the peasants to their huts again.
    static void RestoreLinks();
};
