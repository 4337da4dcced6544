// The selection manager: its lifecycle, and the replicated selections that
// orders act on.
//
// Every player (0..9) has a replicated selection of at most 50 units, kept
// in step on every machine by the lockstep commands that select and deselect
// units: the command executors and the orders of a player's move read it in
// list order, so it holds only what every machine agrees on. A unit in its
// owner's replicated selection carries m_InOwnerSelection.
#pragma once

#include <cstdint>

class Building;
class Unit;

class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // Drops dead and foreign objects from the selections (once per game
    // turn); the stand-in records its turn-step stamp.
    static void Validate();
    static uint32_t GetStepStamp();
    // Level end: empties every player's selection.
    static void Reset();
    // The unit under the pointer, set by the interface's mouse handling;
    // null when none.
    static Unit* GetHoverUnit();
    static void SetHoverUnit(Unit* unit);
    // A building is selected on this machine; deselecting it.
    static int32_t HasSelectedBuilding();
    static void DeselectBuilding();

    // --- Replicated selections (lockstep executors, unit death) ---------------
    // Appends the unit to the player's selection; nothing for a player out of
    // 0..9, a unit inside a building or one already in the list, nor past 50
    // units.
    static void AddToPlayerSelection(int32_t player, Unit* unit);
    static void RemoveFromPlayerSelection(int32_t player, Unit* unit);
    static void ClearPlayerSelection(int32_t player);
    // Players 9 down to 0 (unit death and removal, docking).
    static void RemoveFromAllPlayerSelections(Unit* unit);
    // The player's selection in list order: the first unit, the unit after
    // a given one (null after the last or for a unit not in the list), and
    // the next one of a walk begun with GetFirstOfPlayer.
    static Unit* GetFirstOfPlayer(int32_t player);
    static Unit* GetNextOfPlayer(int32_t player);
    static Unit* GetNextOfPlayerAfter(int32_t player, const Unit* unit);
    static uint32_t GetPlayerSelectionCount(int32_t player);
    // Copies the player's selection in list order into out (room for
    // SELECTION_CAPACITY units) and returns the count: the walks that order
    // units read it once, so that a unit leaving it does not cut them short.
    static uint32_t CopyPlayerSelection(int32_t player, Unit** out);
    // The player's replicated selected building (null: none); a building
    // that died or was released is dropped when it is read.
    static void SetPlayerSelectedBuilding(int32_t player, Building* building);
    static Building* GetPlayerSelectedBuilding(int32_t player);
    // Control groups 0..9 of the player's units and buildings: set group n
    // from the selection (whatever carried n loses it; then the selected
    // building, or else every selected unit, takes n), add the selection to
    // group n, select group n (the player's building with n if there is one,
    // else every unit of the player outside buildings with n).
    static void SetPlayerGroup(int32_t player, int32_t group);
    static void AddToPlayerGroup(int32_t player, int32_t group);
    static void SelectPlayerGroup(int32_t player, int32_t group);
    static int32_t IsInPlayerSelection(const Unit* unit, int32_t player);
};

constexpr uint32_t SELECTION_PLAYER_COUNT = 10;
constexpr uint32_t SELECTION_CAPACITY = 50;
constexpr uint32_t SELECTION_GROUP_COUNT = 10;
