// The building manager: the pool of 500 buildings, the lists through which
// the game finds them (all in use in order of creation, each player's, each
// player's complete buildings by kind), the bookkeeping of completion and
// removal, the per-kind switches and limits, the per-turn step and the
// buildings' part of the sync log.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class Building;
class Unit;
class UVAnimation;

constexpr uint32_t BUILDING_POOL_CAPACITY = 500;
constexpr uint32_t BUILDING_SYNC_RECORD_SIZE = 196;

// The complete buildings of one player and kind, chained through their
// next-of-kind and previous-of-kind links.
struct BuildingKindRecord
{
    Building* head = nullptr;
    Building* tail = nullptr;
    uint32_t count = 0;
    uint32_t hutFlag = 0;
};

class BuildingManager
{
public:
    // Allocates the pool and checks the Buildings rows of the game data
    // (when loaded); 0 on failure, with the reason in GetLastError.
    static int32_t Init();
    static const char* GetLastError();
    // Stops it; nothing when it is not running.
    static void Shutdown();
    static int32_t IsInitialised();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();
    // Per-turn step of every building.
    static void Update(uint32_t gameTime);
    // flag 1 writes each (player, kind) list's first building's sync record
    // to the game log; flag 0 returns the chained sync checksum of those
    // records.
    static uint32_t LogSyncData(int32_t flag);
    // The game time of the last per-turn step.
    static uint32_t GetStepTime();

    // A new building from the pool (slot -1: the first free record, else the
    // record of the handle's index, which must be free). Mode 0 under
    // construction, 1 complete, 2 destroyed. Null when the pool is full, the
    // slot is taken or the kind has no row.
    static Building* CreateBuilding(int32_t kind, int32_t owner, int32_t slot, int32_t mode);
    // A building under construction for the player, not yet placed.
    static Building* CreateBuilding(int32_t kind, int32_t player);
    // Puts it on the map at the position turned by the angle (radians).
    static void PlaceBuilding(Building* building, const Z_Vector& position, float rotation);
    // The level's own buildings, built, with their fire and hit points and
    // the names the mission scripts look them up by; the level's list of
    // them is freed.
    static void LoadLevelBuildings();
    // Takes it off the map and back to the pool at once.
    static void DestroyBuilding(Building* building);
    // Destroys a building and makes one of another kind and owner in its
    // place, complete, with the same share of hit points, fire, position and
    // orientation.
    static Building* MorphBuilding(Building* building, int32_t kind, int32_t owner);
    // Every building of the player burns down to remains (released later).
    static void DestroyAllOfPlayer(int32_t player);
    static void RemovePlayerBuildings(int32_t player) { DestroyAllOfPlayer(player); }
    // Level end (and start): every building goes, every list empties, the
    // kind switches are as ResetKindSwitches leaves them and every player's AI
    // building limits are the game data's again.
    static void Reset();

    // --- Lists -------------------------------------------------------------------------
    static uint32_t GetPlayerBuildingCount(int32_t player);
    static Building* GetPlayerBuilding(int32_t player, uint32_t i);
    static Building* GetFirstOfPlayer(int32_t player, uint32_t* cursor);
    static Building* GetNextOfPlayer(int32_t player, uint32_t* cursor);
    static void AddToPlayerList(int32_t player, Building* building);
    static void RemoveFromPlayerList(int32_t player, Building* building);
    // The record in pool slot `index`; null when it is not in use.
    static Building* GetBuilding(uint32_t index);
    static Building* GetBuildingByIndex(uint32_t index) { return GetBuilding(index); }
    static uint32_t GetBuildingCount();
    static Building* GetActive(uint32_t i);
    static BuildingKindRecord* GetKindRecord(int32_t player, int32_t kind);
    static Building* GetFirstOfKind(int32_t player, int32_t kind);
    static Building* GetNthOfKind(int32_t player, int32_t kind, uint32_t n);
    static int32_t HasKind(int32_t player, int32_t kind);
    static uint32_t GetKindCount(int32_t player, int32_t kind);
    static int32_t HasLivingBuildingOfKind(int32_t player, int32_t kind) { return HasKind(player, kind); }
    static int32_t IsKindUnderConstruction(int32_t player, int32_t kind);
    static uint32_t CountKindUnderConstruction(int32_t player, int32_t kind);
    static uint32_t CountPlayerOccupied(int32_t player);
    // The player's buildings with a unit being trained inside.
    static uint32_t CountTraining(int32_t player);
    static void LinkToKindList(BuildingKindRecord* record, Building* building);
    static int32_t UnlinkFromKindList(BuildingKindRecord* record, Building* building);
    static void RelinkInKindList(BuildingKindRecord* record, Building* building);
    static void OnBuildingCompleted(Building* building, int32_t withMessage);
    static void OnBuildingRemoved(Building* building);

    // --- Peasant huts -----------------------------------------------------------------
    static Building* FirstProducingHut(int32_t player, int32_t kind);
    static uint32_t CountProducingHuts(int32_t player, int32_t kind);
    static uint32_t CountHutFlag(int32_t player, int32_t kind);
    static void EnsureProducingHut(int32_t player, int32_t kind);
    // The player's clan's peasant hut after the player's selected building
    // (the interface's for the local player) in the kind list; the first when the selection is none of them or the
    // last; null without a hut or for another clan.
    static Building* SelectNextHut(int32_t player);

    // --- Kind switches and limits --------------------------------------------------------
    static int32_t IsKindDisabled(int32_t kind);
    static void SetKindDisabled(int32_t kind);
    static void ClearKindDisabled(int32_t kind);
    static void ClearKindTables();
    // Every kind enabled and trainable, as a game starts (the pool's making
    // and Reset do it). The computer players' limits are those of the rows
    // from the pool's making on.
    static void ResetKindSwitches();
    static void SetKindCanTrain(int32_t kind, int32_t on);
    static int32_t CanKindTrain(int32_t kind);
    static void ResetAIBuildingLimits(int32_t player);
    static void SetAIBuildingLimit(int32_t player, int32_t kind, int32_t n);
    static int32_t GetAIBuildingLimit(int32_t player, int32_t kind);
    static int32_t IsLimitedKind(int32_t kind);
    static int32_t GetKindLimit(int32_t player, int32_t kind);
    static int32_t IsBelowKindLimit(int32_t player, int32_t kind);
    static int32_t GetRemainingKindAllowance(int32_t player, int32_t kind);
    // The kind may not be placed by the player: disabled, one per player and
    // already owned, or a watchtower over its limit.
    static int32_t IsKindBarred(int32_t player, int32_t kind);
    // For a limited kind: the kinds of the player's clan range that grant it
    // and of which the player has no complete building, in the rows' menu
    // order; 1 when there is any.
    static int32_t ListGrantingKinds(int32_t player, int32_t kind, std::vector<int32_t>& list);

    // --- Console icons ---------------------------------------------------------------
    // The kind's console icon (the row's icon name), loaded on first use.
    static UVAnimation* GetKindIcon(int32_t kind);
    // Forgets the icons (a new console skin loads them again).
    static void ClearIconCache();
    // The kind lies in the range of the player's clan.
    static int32_t IsKindOfPlayersClan(int32_t player, int32_t kind);

    // --- World queries ------------------------------------------------------------------
    static Building* FindAtPoint(float x, float y);
    static Building* FindNearestOfPlayer(int32_t player, const Z_Vector& point, float radius);
    static Building* FindNearestExitOfPlayer(int32_t player, const Z_Vector& point, float radius);
    static Building* FirstBurningBuilding(int32_t player);
    static Building* NextBurningBuilding(int32_t player);
    // The first standing building that hides the end of the segment from
    // its start (the camera's eye), or null; flag 1 skips buildings the
    // segment's end lies in.
    static Building* FindOccluder(const Z_Vector& start, const Z_Vector& end, int32_t flag);
    static void ClearInView();
    static void MarkInView(const Building* building);
    static int32_t IsInView(const Building* building);
    // One frame step with the clock's time.
    static void UpdateFrame(uint32_t now);

    // --- Saved games -------------------------------------------------------------------
    // The cursor of the burning-building walk.
    static uint32_t GetBurningCursor();
    static void SetBurningCursor(uint32_t cursor);
    // The free pool slots in the order they will be handed out.
    static void GetFreeList(std::vector<uint32_t>& out);
    // Puts the free slots in that order; 0 (nothing changed) unless the list
    // holds exactly the slots that are free now.
    static int32_t RestoreFreeList(const std::vector<uint32_t>& order);
    // The player's list as a saved game gives it (null entries are skipped).
    static void RestorePlayerList(int32_t player, const std::vector<Building*>& list);
    // The (player, kind) list of complete buildings in the given order.
    static void RestoreKindList(int32_t player, int32_t kind, const std::vector<Building*>& list, uint32_t hutFlag);
};
