// The battle-gear manager: the pool of carried battle gear (BattleGearItem),
// its lifecycle and per-turn step.
#pragma once

#include <cstdint>

class BattleGearItem;
class Unit;

class BattleGearManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // Per-turn step: a record in use whose ability has ended by itself
    // becomes idle, and so does its unit's gear.
    static void Update(uint32_t gameTime);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();
    static uint32_t GetStepTime();
    // Level end: back to empty.
    static void Reset();

    // A record for the gear carried by the unit, its ability created; slot
    // -1 takes any free record, a pool index only that record when free.
    // None when the pool is exhausted.
    static BattleGearItem* Create(int32_t gearId, Unit* unit, int32_t slot);
    // Frees the record and its ability; nothing for none.
    static void Release(BattleGearItem* item);
    // Records in use.
    static uint32_t GetUsedCount();
};
