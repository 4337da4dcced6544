// The battle-gear manager: the pool of 2000 carried battle-gear records
// (BattleGearItem) with its in-use and free lists, and its per-turn step.
#pragma once

#include <cstdint>
#include <vector>

class BattleGearItem;
class Unit;

constexpr uint32_t BATTLE_GEAR_POOL_SIZE = 2000;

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
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();
    // Level end: back to empty.
    static void Reset();

    // Takes a free record (slot -1 the head of the free list, a pool index
    // only that one when free) into the in-use list; none when exhausted.
    static BattleGearItem* Take(int32_t slot);
    // A record for the gear carried by the unit, its ability created; slot
    // -1 takes any free record, a pool index only that record when free.
    // None when the pool is exhausted.
    static BattleGearItem* Create(int32_t gearId, Unit* unit, int32_t slot);
    // Frees the record and its ability; nothing for none.
    static void Release(BattleGearItem* item);
    // Records in use.
    static uint32_t GetUsedCount();
    // The pool index of a record, -1 for none.
    static int32_t GetIndex(const BattleGearItem* item);

    // --- Saved games --------------------------------------------------------------
    // The record of a pool index (in use or not); none outside the pool.
    static BattleGearItem* GetItem(uint32_t index);
    // The free records' pool indices in the order Take hands them out.
    static std::vector<int32_t> GetFreeOrder();
    // A saved game's restore (nothing when the pool is not running): every record free again, in pool order,
    // without telling the units or freeing the abilities (the restore
    // replaces both).
    static void ClearForLoad();
    // Puts the free list in that order; 0 (nothing changed) unless the
    // indices name exactly the free records, each once.
    static int32_t RestoreFreeOrder(const std::vector<int32_t>& order);
};
