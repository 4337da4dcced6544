// PlayerSelections: the selections that orders act on. Every player (0..9)
// has a replicated selection of at most 50 units and at most one building,
// kept in step on every machine by the selection commands: the command
// executors and the orders of a player's move read it in list order, so it
// holds only what every machine agrees on. A unit in its owner's selection
// carries m_InOwnerSelection. The local selection the player sees and clicks
// is the interface's (SelectionManager); it sends the commands that change
// these.
#pragma once

#include <cstdint>
#include <vector>

class Unit;
class Building;

constexpr uint32_t SELECTION_PLAYER_COUNT = 10;
constexpr uint32_t SELECTION_CAPACITY = 50;
// Control groups 0..8 (the keys 1 to 9).
constexpr uint32_t SELECTION_GROUP_COUNT = 9;

class PlayerSelections
{
public:
    // Level end: every player's selection and building emptied.
    static void Reset();

    // Appends the unit to the player's selection; nothing for a player out of
    // 0..9, a unit inside a building or one already in the list, nor past 50
    // units.
    static void AddToPlayerSelection(int32_t player, Unit* unit);
    static void RemoveFromPlayerSelection(int32_t player, Unit* unit);
    static void ClearPlayerSelection(int32_t player);
    // Players 9 down to 0, then the local selection (unit death and removal,
    // docking).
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
    static int32_t IsInPlayerSelection(const Unit* unit, int32_t player);
    static void SetPlayerBuilding(int32_t player, Building* building);
    static void ClearPlayerBuilding(int32_t player);
    // A destroyed or removed building leaves every slot, then the local
    // selection.
    static void ForgetBuilding(Building* building);
    static Building* GetPlayerBuilding(int32_t player);
    // The executors of commands 21, 22 and 23.
    static void ApplySetGroup(int32_t player, int32_t n);
    static void ApplyAddToGroup(int32_t player, int32_t n);
    static void ApplySelectGroup(int32_t player, int32_t n);

    // --- Saved games ---------------------------------------------------------------
    struct SavedState
    {
        std::vector<Unit*> players[SELECTION_PLAYER_COUNT];
        Building* playerBuildings[SELECTION_PLAYER_COUNT] = {};
    };
    static void CaptureSavedState(SavedState& out);
    // Puts them back as they were (nulls left out, no command sent).
    static void RestoreSavedState(const SavedState& in);
};
