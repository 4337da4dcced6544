// The selection manager: the local selection the player sees and clicks, the
// highlight under the cursor and the local control groups. The replicated
// selections that orders act on are the game's (PlayerSelections).
//
// The local selection is at most 50 units (each carries m_Selected) or one
// building. Every change to it is sent as a lockstep command; the command's
// executor, running in turn order on every machine, changes the sender's
// replicated selection. Every player (0..9) has a replicated selection of at
// most 50 units, kept in step on every machine by those commands: the
// command executors and the orders of a player's move read it in list order,
// so it holds only what every machine agrees on. A unit in its owner's
// replicated selection carries m_InOwnerSelection.
//
// Control groups: the local player's group numbers (0..8, -1 none) are
// stamped on units (m_GroupLabel) and buildings (m_Group) at once; the group
// commands replay the stamping on the replicated side (m_GroupLabel2,
// m_Group2).
#pragma once

#include <cstdint>
#include <vector>

#include "UnitsAndBuildings/PlayerSelections.h"

class Unit;
class Building;


class SelectionManager
{
public:
    static int32_t Init();
    static void Shutdown();
    // Once per game turn: a selection of units of a player who is not an ally
    // (and not of category 4) loses the units the local player can no longer
    // see, then the selected building when it is hidden; commands 1 and 4 go
    // out for them.
    static void Validate();
    // How many times Validate ran (tests).
    static uint32_t GetValidateCount();
    // Level end: empties every player's selection, the local selection and
    // the highlight.
    static void Reset();
    // The local side alone: the selection, the highlight, the selected
    // building, the focus and the hover (the level end's presentation step;
    // the level end empties the players' selections itself).
    static void ResetLocal();
    static void ResetForNextGame() { Reset(); }
    // The unit under the pointer, set by the interface's mouse handling;
    // null when none.
    static Unit* GetHoverUnit();
    static void SetHoverUnit(Unit* unit);

    // --- Local side ---------------------------------------------------------------
    // Refused when already highlighted or 50 are; RemoveHighlight and
    // ClearHighlight clear the flag.
    static int32_t AddHighlight(Unit* unit);
    static void RemoveHighlight(Unit* unit);
    static void ClearHighlight();
    static uint32_t GetHighlightCount();
    // Refused (0) when the unit is selected already, 50 are selected, it is
    // inside a building or has no current order; else appended and command 0
    // sent.
    static int32_t SelectUnit(Unit* unit);
    // Unless silent, command 1 goes out.
    static void DeselectUnit(Unit* unit, int32_t silent = 0);
    // Command 2.
    static void DeselectAllUnits();
    // Only a selectable kind; the current building is dropped silently,
    // command 3 sent.
    static int32_t SelectBuilding(Building* building);
    // Unless silent, command 4 goes out.
    static void DeselectBuilding(int32_t silent = 0);
    // Units with battle gear first, each part by descending rank of the
    // unit's kind (arrival order among equals).
    static void SortSelection();
    // Brings the list in step with the units' m_Selected flags after the
    // unit manager's click, box and kind selections set them: units that
    // lost the flag are deselected (all at once with command 2 when none is
    // left), units that gained it are selected in the unit manager's order.
    static void SyncFromUnitFlags();

    static uint32_t GetSelectedCount();
    static int32_t HasSelectedBuilding();
    static Building* GetSelectedBuilding();
    static Unit* GetSelectedUnit(uint32_t i);
    static Unit* GetFirstSelectedUnit();
    static Unit* GetNextSelectedUnit();
    static uint32_t CountSelectedPeasants();
    // The first selected unit is not the local player's.
    static int32_t IsSelectionForeign();
    static int32_t IsSelectedBuildingForeign();
    static void SetFocusUnit(Unit* unit);
    static void ClearFocusUnit();
    static Unit* GetFocusUnit();

    // --- Control groups (local side; n 0..8, -1 none) -------------------------------
    static void SetGroup(int32_t n);
    static void AddToGroup(int32_t n);
    static void SelectGroup(int32_t n);
    static uint32_t CountGroup(int32_t n);
    static int32_t GetSelectionGroup();

    // --- What the game tells the local side (through its door) ------------------------
    // A unit that left play or cannot be selected leaves the local selection,
    // the highlight, the focus and the hover.
    static void ForgetUnit(Unit* unit);
    // A destroyed or removed building is no longer the selected one.
    static void ForgetBuilding(Building* building);

    // --- Saved games ---------------------------------------------------------------
    // The selections a game goes on with, in their order: the local one and
    // every player's replicated one, units and building.
    struct SavedState
    {
        std::vector<Unit*> local;
        Building* localBuilding = nullptr;
        PlayerSelections::SavedState players;
    };
    static void CaptureSavedState(SavedState& out);
    // Puts them back as they were (nulls left out, no command sent): the
    // units' and the building's flags follow.
    static void RestoreSavedState(const SavedState& in);
};
