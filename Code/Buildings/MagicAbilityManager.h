// The magic-ability manager: its lifecycle and per-turn step.
#pragma once

#include <cstdint>

class MagicAbilityManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // Per-turn step.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();

    // Length of the player's unit list kept by the ability code.
    static uint32_t GetPlayerUnitCount(int32_t player);
    // Level end: back to empty.
    static void Reset();
};
