// What a computer player's economy planner asks of the computer player that
// owns it: the idle-unit list it trains and fits from, the danger tests of
// its placement and peasant orders, the size of its army, its profile and
// its war parties' wishes. `AI` implements it; tests give the planner a
// small owner of their own.
#pragma once

#include <cstdint>

class Unit;
struct Z_Vector;

class EconomyOwner
{
public:
    virtual ~EconomyOwner() = default;

    // The idle-unit list (units of the player that wait for work), rebuilt
    // from the player's units by RebuildUnitLists.
    virtual void RebuildUnitLists() = 0;
    virtual uint32_t GetIdleUnitCount() const = 0;
    virtual Unit* GetIdleUnit(uint32_t index) const = 0;
    virtual void RemoveIdleUnit(Unit* unit) = 0;
    // Nearest unit of the kind in the idle-unit list (distance 10000 at most).
    virtual Unit* FindNearestIdleUnitOfKind(int32_t kind, const Z_Vector& point) = 0;
    // First unit of the idle-unit list that matches a unit-and-gear entry.
    virtual Unit* FindIdleUnitForEntry(int32_t entry) = 0;

    // The region (of the pathing-category-0 region map) or one of its
    // neighbours holds enemy units.
    virtual int32_t IsEnemyNear(int32_t region) = 0;
    // A path between the points crosses a region scored above the threshold
    // or holding enemy buildings.
    virtual int32_t IsPathDangerous(const Z_Vector& from, const Z_Vector& to, int32_t category, float threshold) = 0;
    // More than 14 units in launched war parties and the war-ready reserve.
    virtual int32_t HasLargeArmy() = 0;
    // War parties launched so far.
    virtual uint32_t GetLaunchCount() const = 0;
    // The profile's Aggressiveness and Battle_Gear_Usage traits (0..100).
    virtual float GetAggressiveness() const = 0;
    virtual float GetBattleGearUsage() const = 0;
    // Statistics counter 1..20 of the computer player grows by one.
    virtual void CountStatistic(int32_t counter) = 0;
    // The unit-and-gear entries that the pending slots of the first active,
    // gathering war party still wait for, in slot order (at most capacity);
    // -1 when no war party is gathering.
    virtual int32_t GetGatheringPartyEntries(int32_t* entries, int32_t capacity) = 0;
};
