// The static-object manager: its object detail.
#pragma once

#include <cstdint>

class StaticObjectManager
{
public:
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
};
