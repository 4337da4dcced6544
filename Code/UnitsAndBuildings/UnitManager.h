// The unit manager: the one owner of all units. It allocates the pool of
// 2000 units once, hands units out and takes them back, keeps each player's
// units in a list and in per-kind and per-job records, runs the per-turn
// update of all units, draws them each frame, picks them for the interface,
// and folds their images into the sync checksum.
//
// A unit belongs to exactly one record: a peasant to the job record of its
// owner and job category (0 idle or other, 1 building, 2 training, 3
// horses, 4 water, 5 rice, 6 watering, 7 repairing, 8 attacking, 9
// extinguishing), every other unit to the kind record of its owner and kind.
#pragma once

#include <cstdint>

#include "z_standard/Z_Matrix.h"
#include "z_standard/Z_Vector.h"

class Unit;
class Z_File;
class UVAnimation;
class UVAnimationCache;
class Z_String;
struct Z_Ray;

constexpr int32_t UNIT_JOB_COUNT = 10;
constexpr int32_t UNIT_PLAYER_COUNT = 10;

class UnitManager
{
public:
    // Allocates and constructs the pool, every unit free; 1 on success.
    static int32_t Init();
    // Releases every unit and frees the pool; nothing when not running.
    static void Shutdown();
    // Every used unit destroyed, every slot back on the free list.
    static void Reset();
    static int32_t IsInitialised();
    // The object detail value that the game options hand it.
    static void SetObjectDetail(int32_t value);
    static int32_t GetObjectDetail();

    // --- Units ------------------------------------------------------------------
    // A new unit, or null when no unit or no order node is free (or, with a
    // slot other than -1, when that pool slot is not free). Horses (79, 81,
    // 82) are handed to the neutral player 9 right after creation.
    static Unit* CreateUnit(int32_t kind, int32_t owner, const Z_Matrix& transform, int32_t ignored, int32_t slot);
    // The same at a position facing an angle (radians about z); null also for
    // a kind outside the unit table.
    static Unit* CreateUnit(int32_t kind, int32_t player, const Z_Vector& position, float facing);
    static void DestroyUnit(Unit* unit);
    // The unit dies: its stack goes and the manager takes it at the next turn.
    static void KillUnit(Unit* unit);
    static void KillPlayerUnits(int32_t player);
    // Every unit of the player goes at once.
    static void RemovePlayerUnits(int32_t player);
    static Unit* GetUnit(uint32_t index);
    static void MoveToOwnerList(Unit* unit, int32_t owner);
    static void RemoveFromOwnerList(Unit* unit);

    // --- Saved games ----------------------------------------------------------------
    // The section of every unit in use (version 100, count, then each unit's
    // handle and record). Loading empties the manager first, restores each
    // unit in its saved slot under its saved handle and links them; 0 (and
    // an empty manager) on a bad section.
    static int32_t SaveUnits(Z_File& file);
    // With final 0 the links to buildings and world objects wait for
    // RelinkLoadedUnits (a saved game reads those after the units).
    static int32_t LoadUnits(Z_File& file, int32_t final = 1);
    static void RelinkLoadedUnits();
    // Reads a section written by SaveUnits without touching the running game
    // and checks every slot it names against the pool LoadUnits fills: the
    // count, each unit's handle inside the pool and named once, each record
    // as Unit::SkipRecord reads it, the free slots exactly those no unit
    // takes, the player lists and records naming units in use once (under
    // their owner), and no byte left over. 0 with the reason otherwise.
    static int32_t CheckUnitsRecord(Z_File& file, const char** why);
    // Takes the free slot of the handle and loads the unit's record into it
    // under that handle; 0 when the slot is not free or the record is bad.
    static int32_t RestoreUnit(uint16_t handle, Z_File& file);
    // The order of everything the turn walks, written after the units of the
    // section: the free slots with their handles in the order creation takes
    // them, each player's list, the order and search cursor of each kind and
    // job record that holds units, and the AI tick and step times. Loading
    // relinks the restored units in that order; 0 when the lists do not name
    // exactly the units in use and the slots free.
    static int32_t SaveListOrder(Z_File& file);
    static int32_t LoadListOrder(Z_File& file);

    // --- Per-turn update and sync -------------------------------------------------
    static void Update(uint32_t now);
    static uint32_t GetStepTime();
    // The chained checksum of every unit's image and its orders (players 0..9
    // in order, units in list order, orders from the base up); with dump set
    // the images go to the game log instead and 0 is returned.
    static uint32_t ComputeSyncChecksum(int32_t dump);
    // flag 1 writes the images to the game log; flag 0 returns the checksum.
    static uint32_t LogSyncData(int32_t flag) { return ComputeSyncChecksum(flag); }

    // --- Lists, records and queries ---------------------------------------------------
    static uint32_t GetUnitCount();
    static uint32_t GetFreeCount();
    // In use, in creation order (the update order); cursor 0 starts.
    static Unit* NextUnit(uint32_t* cursor);
    static uint32_t GetPlayerUnitCount(int32_t player);
    // A player's units in list order; the cursor (0 starts) is the caller's.
    static Unit* FirstPlayerUnit(int32_t player, uint32_t* cursor);
    static Unit* NextPlayerUnit(int32_t player, uint32_t* cursor);
    static Unit* GetPlayerUnit(int32_t player, uint32_t i);
    // The first unit of the player's list; null when it is empty.
    static Unit* GetPlayerListHead(int32_t player);
    static void FileUnit(Unit* unit);
    static void UnfileUnit(Unit* unit);
    static int32_t IsInKindRecord(const Unit* unit);
    static int32_t IsInJobRecord(const Unit* unit);
    static Unit* GetUnitOfKind(int32_t player, int32_t kind);
    static int32_t HasUnitOfKind(int32_t player, int32_t kind);
    // Units of the kind the player has (for the peasant kinds 5, 24, 40 and
    // 51 every peasant of the job records).
    static uint32_t CountUnitsOfKind(int32_t player, int32_t kind);
    static Unit* GetNthUnitOfKind(int32_t player, int32_t kind, uint32_t n);
    static Unit* FindReadyUnitOfKind(int32_t player, int32_t kind);
    static Unit* NextReadyUnitOfKind(int32_t player, int32_t kind);
    static Unit* FindIdlePeasant(int32_t player);
    static Unit* NextIdlePeasant(int32_t player);
    static uint32_t GetJobCount(int32_t player, int32_t job);
    static Unit* GetFirstOfJob(int32_t player, int32_t job);
    static uint32_t CountDeadUnits(int32_t player);
    static int32_t GetPopulation(int32_t player);
    // Every living unit of the player learns its researched techniques.
    static void NotifyTechniqueLearned(int32_t player, int32_t technique);
    // The horse kind a unit type rides.
    static int32_t GetHorseKindOf(int32_t unitType);
    // A free spot within the radius of the point, at most `limit` tries; 1
    // and the spot when found.
    static int32_t FindFreeSpot(const Z_Vector& near, float radius, uint32_t limit, Z_Vector* out);
    // The rice and water a player pays to train a unit of the kind at a
    // building of the kind: the row's cost times the cost factor of the
    // player's researched techniques of that building that name its clan
    // or the unit kind (the last one found), truncated.
    static int32_t GetRiceCost(int32_t player, int32_t kind, int32_t building);
    static int32_t GetWaterCost(int32_t player, int32_t kind, int32_t building);

    // --- Speed tables -------------------------------------------------------------------
    // Measures the animations of the unit's kind from its model.
    static void MeasureKind(Unit* unit);
    static float GetAnim0Rate(int32_t kind);
    static float GetAnim2Rate(int32_t kind);
    static float GetKindRunSpeed(int32_t kind);
    static float GetRunSpeed(const Unit* unit);
    static float GetWalkSpeed(const Unit* unit);

    // --- Mission-script services -----------------------------------------------------
    static void ClearSpawnFades();
    static void CeaseFire();
    static void ClearAllOrders();

    // --- Frame passes (in the frame's order) ------------------------------------------
    static void UpdateFrame(uint32_t now);
    static void DrawUnits();
    static void DrawTranslucentUnits();
    static void DrawMarkers();
    static void DrawShadows();
    static void DrawMeters();
    // Counts of the last passes (tests, statistics).
    static uint32_t GetDrawnCount();
    static uint32_t GetShadowCount();
    static uint32_t GetMeterCount();

    // --- Picking (over the units in view) -------------------------------------------------
    static void HighlightUnderCursor(const Z_Vector& rayStart, const Z_Vector& rayDir);
    static void ClickSelect(const Z_Vector& rayStart, const Z_Vector& rayDir);
    static Unit* PickUnit(const Z_Vector& rayStart, const Z_Vector& rayDir, int32_t livingOnly);
    // Click-selects like ClickSelect, then adds by the picked unit's relation
    // to the local player: for an own unit every visible own unit of its
    // kind, for an enemy every visible enemy unit, for an ally every visible
    // allied unit; units that carry a rider are left out.
    static void SelectAllOfKind(const Z_Vector& rayStart, const Z_Vector& rayDir);
    // The unit under the pointer as the selection manager reports it.
    static Unit* GetHoverUnit();
    // Screen rectangles (corners in any order): highlight the candidates
    // whose drawing position projects inside, unhighlighting the others;
    // select them (replacing the selection unless shift is held): own units
    // when there is one, else enemies, else allies.
    static void HighlightInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    static void SelectInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t replace, int32_t shift);

    // --- Console icons ---------------------------------------------------------------------
    static UVAnimation* GetKindIcon(int32_t kind);
    static UVAnimation* GetTechniqueIcon(int32_t technique);
    static UVAnimation* GetBattleGearIcon(int32_t gear);
    static void ClearIconCaches();
    // The cache the console icons live in (a handle is its record).
    static UVAnimationCache& GetIconCache();
    // The icon of a file below "\Interface\uvas\Console\", loaded once per
    // call site's cache slot: null for an empty name.
    static UVAnimation* LoadConsoleIcon(UVAnimation*& slot, const Z_String& iconName);

    // The units of the level file's placements (records of kind -1 and of
    // owners that are not in the game are skipped); named ones are made
    // known to the mission scripts. The placement list is freed afterwards.
    static void CreateLevelUnits();

    // After the texture detail changes: every used unit of an existing owner
    // reloads its textures under the team-texture name the switch selects.
    static void RefreshTeamTextures(int32_t textureSwitch);

    // Refreshes every unit's visibility from the fog of war.
    static void RefreshVisibility();
};
