// The selection manager: its lifecycle.
#pragma once

#include <cstdint>

class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // Drops dead and foreign objects from the selections (once per game
    // turn); the stand-in records its turn-step stamp.
    static void Validate();
    static uint32_t GetStepStamp();
    // Level end: empties every player's selection.
    static void Reset();
};
