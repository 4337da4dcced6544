// The replicated selections of the ten players and their control groups.
#include "UnitsAndBuildings/PlayerSelections.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GameFeedback.h"
#include "UnitsAndBuildings/SelectionUnitList.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// Two fixed arrays indexed by player number hold a unit list and one building pointer per player;
// functions that take a player number check it through PlayerList first. A control group has no
// list of members: it is a label stored on units and buildings, and selecting a group refills the
// player's slots by walking the managers for that label. A unit's m_InOwnerSelection mirrors its
// place in its owner's list, so list and flag have to change together. The arrays hold plain
// pointers, so a unit or building that goes away must be taken out through
// RemoveFromAllPlayerSelections or ForgetBuilding.
SelectionUnitList sPlayerSelections[SELECTION_PLAYER_COUNT];
Building* sPlayerBuildings[SELECTION_PLAYER_COUNT] = {};

// Null for a number outside 0..9. Functions that need just the building slot also call it, as
// their range check before indexing sPlayerBuildings.
SelectionUnitList* PlayerList(int32_t player)
{
    return player >= 0 && player < static_cast<int32_t>(SELECTION_PLAYER_COUNT) ? &sPlayerSelections[player] : nullptr;
}

template <class Fn>
void ForEachBuildingOfPlayer(int32_t player, Fn fn)
{
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b != nullptr;
         b = BuildingManager::GetNextOfPlayer(player, &cursor))
        fn(b);
}

template <class Fn>
void ForEachUnitOfPlayer(int32_t player, Fn fn)
{
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->GetOwner() == player)
            fn(u);
}

// A unit inside a building keeps its group label but fails this test, so recalling the group
// leaves it out.
bool IsOwnLivingUnit(const Unit* u, int32_t player)
{
    return u->IsInUse() && u->GetOwner() == player && !u->m_InBuilding;
}

}  // namespace

void PlayerSelections::Reset()
{
    for (SelectionUnitList& s : sPlayerSelections)
        s.Clear();
    for (Building*& b : sPlayerBuildings)
        b = nullptr;
}

void PlayerSelections::AddToPlayerSelection(int32_t player, Unit* unit)
{
    SelectionUnitList* s = PlayerList(player);
    // Append comes last because it changes the list; when it refuses, the flag below must stay as
    // it was.
    if (s == nullptr || unit == nullptr || unit->m_InBuilding || s->IndexOf(unit) >= 0 || !s->Append(unit))
        return;
    // Another player's list may hold the unit too, but the flag speaks for the owner's list alone.
    if (unit->m_Owner == player)
        unit->m_InOwnerSelection = 1;
}

void PlayerSelections::RemoveFromPlayerSelection(int32_t player, Unit* unit)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr || unit == nullptr || !s->Remove(unit))
        return;
    if (unit->m_Owner == player)
        unit->m_InOwnerSelection = 0;
}

void PlayerSelections::ClearPlayerSelection(int32_t player)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr)
        return;
    // The flags go first: once the list is cleared, its units can no longer be reached from here.
    for (uint32_t i = 0; i < s->count; ++i)
        if (s->units[i]->m_Owner == player)
            s->units[i]->m_InOwnerSelection = 0;
    s->Clear();
}

void PlayerSelections::RemoveFromAllPlayerSelections(Unit* unit)
{
    // The index is signed so that the loop can end by stepping below 0.
    for (int32_t p = static_cast<int32_t>(SELECTION_PLAYER_COUNT) - 1; p >= 0; --p)
        RemoveFromPlayerSelection(p, unit);
    Feedback().UnitUnselectable(unit);
}

Unit* PlayerSelections::GetFirstOfPlayer(int32_t player)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr || s->count == 0)
        return nullptr;
    // The cursor is the index GetNextOfPlayer returns next. With three units, this call gives
    // units[0], the next two give units[1] and units[2], and then cursor 3 equals the count and
    // yields null.
    s->cursor = 1;
    return s->units[0];
}

Unit* PlayerSelections::GetNextOfPlayer(int32_t player)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr || s->cursor >= s->count)
        return nullptr;
    return s->units[s->cursor++];
}

// Looks the unit up afresh and leaves the cursor alone, so it can be used during a
// GetFirstOfPlayer walk.
Unit* PlayerSelections::GetNextOfPlayerAfter(int32_t player, const Unit* unit)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr)
        return nullptr;
    const int32_t at = s->IndexOf(unit);
    return at >= 0 && static_cast<uint32_t>(at) + 1 < s->count ? s->units[at + 1] : nullptr;
}

uint32_t PlayerSelections::GetPlayerSelectionCount(int32_t player)
{
    const SelectionUnitList* s = PlayerList(player);
    return s != nullptr ? s->count : 0;
}

uint32_t PlayerSelections::CopyPlayerSelection(int32_t player, Unit** out)
{
    const SelectionUnitList* s = PlayerList(player);
    if (s == nullptr)
        return 0;
    for (uint32_t i = 0; i < s->count; ++i)
        out[i] = s->units[i];
    return s->count;
}

int32_t PlayerSelections::IsInPlayerSelection(const Unit* unit, int32_t player)
{
    const SelectionUnitList* s = PlayerList(player);
    return s != nullptr && unit != nullptr && s->IndexOf(unit) >= 0 ? 1 : 0;
}

void PlayerSelections::SetPlayerBuilding(int32_t player, Building* building)
{
    if (PlayerList(player) != nullptr)
        sPlayerBuildings[player] = building;
}

void PlayerSelections::ClearPlayerBuilding(int32_t player)
{
    SetPlayerBuilding(player, nullptr);
}

void PlayerSelections::ForgetBuilding(Building* building)
{
    for (Building*& b : sPlayerBuildings)
        if (b == building)
            b = nullptr;
    Feedback().BuildingGone(building);
}

Building* PlayerSelections::GetPlayerBuilding(int32_t player)
{
    return PlayerList(player) != nullptr ? sPlayerBuildings[player] : nullptr;
}

// Strips label n from the player's units and buildings, selected or not, before labelling the
// selection, so group n ends up holding nothing but the current selection. The value -1 means no
// group.
void PlayerSelections::ApplySetGroup(int32_t player, int32_t n)
{
    if (PlayerList(player) == nullptr)
        return;
    ForEachUnitOfPlayer(player, [n](Unit* u) {
        if (u->m_GroupLabel2 == n)
            u->m_GroupLabel2 = -1;
    });
    ForEachBuildingOfPlayer(player, [n](Building* b) {
        if (b->m_Group2 == n)
            b->m_Group2 = -1;
    });
    ApplyAddToGroup(player, n);
}

void PlayerSelections::ApplyAddToGroup(int32_t player, int32_t n)
{
    SelectionUnitList* s = PlayerList(player);
    if (s == nullptr)
        return;
    // A selected building takes the label alone, and units in the list are then left unlabelled.
    // An object has one label, so joining group n takes it out of its former group.
    if (sPlayerBuildings[player] != nullptr) {
        sPlayerBuildings[player]->m_Group2 = n;
        return;
    }
    for (uint32_t i = 0; i < s->count; ++i)
        s->units[i]->m_GroupLabel2 = n;
}

void PlayerSelections::ApplySelectGroup(int32_t player, int32_t n)
{
    if (PlayerList(player) == nullptr)
        return;
    // The old selection goes even when group n turns out to be empty, which leaves the player with
    // nothing selected.
    ClearPlayerBuilding(player);
    ClearPlayerSelection(player);
    Building* building = nullptr;
    ForEachBuildingOfPlayer(player, [&](Building* b) {
        // The walk cannot stop early, so the null test keeps the first match and ignores later
        // ones.
        if (building == nullptr && b->m_Group2 == n && !b->IsDestroyed())
            building = b;
    });
    if (building != nullptr) {
        SetPlayerBuilding(player, building);
        return;
    }
    // Reached when no building carries the label. Units enter in the manager's walk order, not the
    // order they were once selected in, and those past the list's capacity are dropped.
    ForEachUnitOfPlayer(player, [player, n](Unit* u) {
        if (u->m_GroupLabel2 == n && IsOwnLivingUnit(u, player))
            AddToPlayerSelection(player, u);
    });
}

// --- Saved games ------------------------------------------------------------------------

void PlayerSelections::CaptureSavedState(SavedState& out)
{
    out = SavedState();
    for (uint32_t p = 0; p < SELECTION_PLAYER_COUNT; ++p) {
        out.players[p].assign(sPlayerSelections[p].units, sPlayerSelections[p].units + sPlayerSelections[p].count);
        out.playerBuildings[p] = sPlayerBuildings[p];
    }
}

void PlayerSelections::RestoreSavedState(const SavedState& in)
{
    for (uint32_t p = 0; p < SELECTION_PLAYER_COUNT; ++p) {
        SelectionUnitList& list = sPlayerSelections[p];
        list.Clear();
        // Fills the list directly instead of through AddToPlayerSelection, so a unit that is
        // inside a building is still restored. The flag is set last in the chain, after a
        // successful append and an owner match.
        for (Unit* u : in.players[p])
            if (u != nullptr && list.IndexOf(u) < 0 && list.Append(u) && u->m_Owner == static_cast<int32_t>(p))
                u->m_InOwnerSelection = 1;
        sPlayerBuildings[p] = in.playerBuildings[p];
    }
}
