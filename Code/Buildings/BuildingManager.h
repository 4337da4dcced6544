// The building manager: its lifecycle, object detail and per-turn step; it
// creates, places, lists (per player, in order of creation) and destroys the
// buildings. Its turn step clears every player's has-building flag and marks
// both building flags for the owner of every living building.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Building;

class BuildingManager
{
public:
    // Starts the manager empty; 1 on success.
    static int32_t Init();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Per-turn step of every building.
    static void Update(uint32_t gameTime);
    // flag 1 writes each building's sync record to the game log; flag 0 returns the chained sync checksum of those records.
    static uint32_t LogSyncData(int32_t flag);
    // Stand-in: the turn-step stamp of the last per-turn step and its game
    // time (tests check the order of the game turn with them).
    static uint32_t GetStepStamp();

    // A new building of the kind for the player, not yet placed (full
    // strength, not complete); counted for the player's statistics. Null for
    // a kind outside the building table.
    static Building* CreateBuilding(int32_t kind, int32_t player);
    // Puts it on the map at the position with the rotation.
    static void PlaceBuilding(Building* building, const Z_Vector& position, float rotation);
    // Removes it at once.
    static void DestroyBuilding(Building* building);
    // The player's building list (dead ones stay until the next turn step).
    static uint32_t GetPlayerBuildingCount(int32_t player);
    static Building* GetPlayerBuilding(int32_t player, uint32_t i);
    // The building in pool slot `index` (the id of the building proximity
    // index); null when the slot is not in use.
    static Building* GetBuildingByIndex(uint32_t index);
    static uint32_t GetBuildingCount();
    // The building of the pool index (the id of the building proximity
    // index), or null when none is in use there.
    static Building* GetBuilding(uint32_t index);
    // The player owns a living building of the kind.
    static int32_t HasLivingBuildingOfKind(int32_t player, int32_t kind);
    // The kind is barred for the player (a limit or a technique missing).
    static int32_t IsKindBarred(int32_t player, int32_t kind);
    // Every building of the player goes.
    static void RemovePlayerBuildings(int32_t player);
    // Every building goes (level end).
    static void Reset();
    static uint32_t GetStepTime();
    // One frame step with the clock's time.
    static void UpdateFrame(uint32_t now);
    // The first standing building that hides the end of the segment from
    // its start (the camera's eye), or null; flag 1 skips buildings the
    // segment's end lies in.
    static Building* FindOccluder(const Z_Vector& start, const Z_Vector& end, int32_t flag);
};
