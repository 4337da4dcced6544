// Units docked inside buildings. A unit that docks leaves the world and the
// manager keeps a record of it (kind, health, stamina, gear, labels) in one
// list in docking order. A building holds up to its capacity; once it is
// full (and its clan's extra condition holds) its docked units are released
// together: handed to the building's training queue when the building makes
// a batch of them, else as one summoned magic creature in front of its
// door. A docked unit can also be let out again as a unit.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class Building;
class Unit;

// One docked unit.
struct DockedRecord
{
    uint16_t building = 0xFFFF;  // the building's handle; 0xFFFF none
    int32_t kind = -1;           // -1: no record (the answer of a search that found none)
    uint32_t handle = 0xFFFF;
    int32_t health = 0;  // 16.16
    int32_t stamina = 0;
    int32_t maxHealth = 0;
    int32_t maxStamina = 0;
    int32_t warParty = -1;
    int32_t battleGear = -1;
    uint32_t time = 0;
    int32_t shown = 1;
    int32_t slot = -1;  // 0..3, -1 when the building's four slots are used
    int32_t reserved = 0;
    int32_t label = -1, label2 = -1;
};

class DockingManager
{
public:
    // Game start: no records, no summons pending.
    static void Init();
    static void Start() { Init(); }
    static void Reset() { Init(); }
    // Per-turn step: buildings other than kind 3 that are full release
    // their units; pending summons come due.
    static void Update(uint32_t gameTime);
    static uint32_t GetStepTime();

    // 1 when the unit was recorded: refused for a dead unit, a destroyed
    // building, one at capacity or one whose training queue runs. The unit
    // leaves the selections; the caller ends its stack.
    static int32_t Dock(Building* building, Unit* unit);
    // The unit made again from the building's n-th record (from 0, in list
    // order) at its door; null when there is none or it could not be made.
    static Unit* UndockUnit(Building* building, uint32_t n);
    // The n-th record removed without making a unit.
    static int32_t RemoveDocked(Building* building, uint32_t n);
    // Up to the building's capacity of its records removed.
    static void RemoveAllDocked(Building* building);
    // A building being destroyed lets every unit docked in it out at its
    // door, in list order.
    static void UndockAll(Building* building);
    // The release when the building is full: 1 when something happened. The
    // point (null: the building's door) is where a summon appears.
    static int32_t TryRelease(Building* building, const Z_Vector* point);
    // Command form of the release toward a point.
    static int32_t Launch(Building* building, const Z_Vector& point) { return TryRelease(building, &point); }

    static int32_t GetCapacity(const Building* building);
    // The magic kind a release of the building summons: kind 29 for a
    // clan-0 building (after its delay), else the kind its row names (the
    // batch-time column of a dock that makes no batch).
    static int32_t GetSummonedKind(const Building* building);
    static int32_t IsAtCapacity(const Building* building);
    // The release test: at capacity, and for kind 31 no serpent leader of
    // the owner, for kind 3 the owner's points at least the summon's price.
    static int32_t IsFull(const Building* building);
    static uint32_t CountDocked(const Building* building);
    static uint32_t CountDockedOfPlayer(int32_t player);
    static uint32_t GetDockedCount(int32_t player) { return CountDockedOfPlayer(player); }
    // A copy of the n-th record of the building; kind -1 when none.
    static DockedRecord GetDockedRecord(const Building* building, uint32_t n);
    // Every record of the list (tests and the checksum).
    static uint32_t GetRecordCount();
    // Folds the records into a running checksum.
    static uint32_t AddToChecksum(uint32_t checksum);
    // Summons waiting for their creature (clan-0 releases).
    static uint32_t GetPendingSummonCount();
    // Per frame (drawing time): the debris of clan-0 summons whose time has
    // come spawns its effects. Drawing only: the game never reads it.
    static void UpdateFrame(uint32_t drawTime);
    // Debris points still waiting for their time.
    static uint32_t GetPendingDebrisCount();

    // --- Saved games ---------------------------------------------------------------
    // The n-th record of the whole list, in list order.
    static const DockedRecord& GetRecord(uint32_t n);
    // Empties the list (a saved game's records follow).
    static void ClearRecords();
    // Appends a saved record; its building is told it holds a docked unit.
    static void AppendRecord(const DockedRecord& record);
};
