// The players of the current game.
//
// Until this subsystem is built its stand-in keeps no objects: every step
// does nothing but note that it ran, and every checksum is that of no records.
#pragma once

#include <cstdint>

class PlayerManager
{
public:
    // Per-turn step of every player.
    static void Update(uint32_t gameTime);
    // 1 while the player takes part in the game.
    static int32_t IsPlayerInGame(uint32_t player);
    static void SetPlayerInGame(uint32_t player, int32_t inGame);
    // The player leaves the game (its units and buildings stay).
    static void RemovePlayer(uint32_t player);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
};
