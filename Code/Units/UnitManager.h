// The unit manager: its lifecycle, object detail and per-turn step.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Unit;

class UnitManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Runs every unit's current order (once per game turn).
    static void Update(uint32_t gameTime);
    // flag 1 writes each unit's sync record and its orders to the game log; flag 0 returns the chained sync checksum of those records.
    static uint32_t LogSyncData(int32_t flag);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();

    // A new unit of the kind for the player at the position, facing the
    // angle (radians); null for a kind outside the unit table or a full pool.
    static Unit* CreateUnit(int32_t kind, int32_t player, const Z_Vector& position, float facing);
    // The unit dies (it stays in its player's list until the next turn step).
    static void KillUnit(Unit* unit);
    // The player's units, in order of creation.
    static uint32_t GetPlayerUnitCount(int32_t player);
    static Unit* GetPlayerUnit(int32_t player, uint32_t i);
    static uint32_t GetUnitCount();
    // Living units of the player of the kind.
    static uint32_t CountUnitsOfKind(int32_t player, int32_t kind);
    // Dead units still in the player's list.
    static uint32_t CountDeadUnits(int32_t player);
    // The player's population (its living units).
    static int32_t GetPopulation(int32_t player);
    // Every unit of the player goes.
    static void RemovePlayerUnits(int32_t player);
    // Every unit of the player hears that a technique was learned.
    static void NotifyTechniqueLearned(int32_t player, int32_t technique);
    // The horse kind that the horse table maps a unit type to.
    static int32_t GetHorseKindOf(int32_t unitType);
    // A free spot within the radius of the point, at most `limit` tries; 1
    // and the spot when found.
    static int32_t FindFreeSpot(const Z_Vector& near, float radius, uint32_t limit, Z_Vector* out);
    // Every unit goes (level end).
    static void Reset();
    static uint32_t GetStepTime();
    // Refreshes every unit's visibility from the fog of war.
    static void RefreshVisibility();
};
