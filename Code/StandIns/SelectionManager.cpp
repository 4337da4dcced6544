// Stand-in for the replicated side of the selection manager until the
// in-game interface exists: ten per-player lists of at most 50 units in the
// order they were added, as the selection commands' executors keep them.
#include "Interface/SelectionManager.h"

#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Shell/GlobalObjects.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"

namespace {

// The first count entries are filled without gaps and the rest are null. The cursor is the index
// of the unit that GetNextOfPlayer returns next.
struct ReplicatedSelection
{
    Unit* units[SELECTION_CAPACITY] = {};
    uint32_t count = 0;
    uint32_t cursor = 0;
};

ReplicatedSelection sPlayerSelections[SELECTION_PLAYER_COUNT];

// Null for a player out of range, which the public methods turn into a no-op or an empty result.
ReplicatedSelection* SelectionOf(int32_t player)
{
    return player >= 0 && player < static_cast<int32_t>(SELECTION_PLAYER_COUNT) ? &sPlayerSelections[player]
                                                                                 : nullptr;
}

int32_t SelectionIndexOf(const ReplicatedSelection& s, const Unit* unit)
{
    for (uint32_t i = 0; i < s.count; ++i)
        if (s.units[i] == unit)
            return static_cast<int32_t>(i);
    return -1;
}

}  // namespace

// Appends at the end, so the list keeps the order of adding. Units inside a building, duplicates
// and units beyond the capacity are dropped silently.
void SelectionManager::AddToPlayerSelection(int32_t player, Unit* unit)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr || unit == nullptr || unit->m_InBuilding || s->count >= SELECTION_CAPACITY ||
        SelectionIndexOf(*s, unit) >= 0)
        return;
    s->units[s->count++] = unit;
    // The flag stands for the owner's own list; being selected by another player does not set it.
    if (unit->m_Owner == player)
        unit->m_InOwnerSelection = 1;
}

void SelectionManager::RemoveFromPlayerSelection(int32_t player, Unit* unit)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr || unit == nullptr)
        return;
    const int32_t at = SelectionIndexOf(*s, unit);
    if (at < 0)
        return;
    // Closes the gap by shifting, not by moving the last unit in, because the order must survive.
    // With A B C D and the cursor at 2, removing A leaves B C D and the cursor at 1, so C still
    // comes next.
    for (uint32_t i = static_cast<uint32_t>(at); i + 1 < s->count; ++i)
        s->units[i] = s->units[i + 1];
    s->units[--s->count] = nullptr;
    // A walk past the removed unit goes on with its successor.
    if (s->cursor > static_cast<uint32_t>(at))
        --s->cursor;
    if (unit->m_Owner == player)
        unit->m_InOwnerSelection = 0;
}

// Reads every listed unit to clear its flag, so the units must still exist; Reset is the way to
// empty the lists without touching them.
void SelectionManager::ClearPlayerSelection(int32_t player)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr)
        return;
    for (uint32_t i = 0; i < s->count; ++i) {
        if (s->units[i]->m_Owner == player)
            s->units[i]->m_InOwnerSelection = 0;
        s->units[i] = nullptr;
    }
    s->count = 0;
    s->cursor = 0;
}

void SelectionManager::RemoveFromAllPlayerSelections(Unit* unit)
{
    // Any player may have the unit selected, not just its owner, so all lists are searched.
    for (int32_t p = static_cast<int32_t>(SELECTION_PLAYER_COUNT) - 1; p >= 0; --p)
        RemoveFromPlayerSelection(p, unit);
}

Unit* SelectionManager::GetFirstOfPlayer(int32_t player)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr || s->count == 0)
        return nullptr;
    // Starts a walk: unit 0 is returned here and GetNextOfPlayer goes on from 1. Each player has a
    // single cursor, so two walks over the same player disturb each other.
    s->cursor = 1;
    return s->units[0];
}

Unit* SelectionManager::GetNextOfPlayer(int32_t player)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr || s->cursor >= s->count)
        return nullptr;
    return s->units[s->cursor++];
}

// Finds its place from the given unit and leaves the cursor alone. The last unit, or one not in
// the list, gives null.
Unit* SelectionManager::GetNextOfPlayerAfter(int32_t player, const Unit* unit)
{
    ReplicatedSelection* s = SelectionOf(player);
    if (s == nullptr)
        return nullptr;
    const int32_t at = SelectionIndexOf(*s, unit);
    return at >= 0 && static_cast<uint32_t>(at) + 1 < s->count ? s->units[at + 1] : nullptr;
}

// The caller's array needs room for SELECTION_CAPACITY units, as no size is passed.
uint32_t SelectionManager::CopyPlayerSelection(int32_t player, Unit** out)
{
    const ReplicatedSelection* s = SelectionOf(player);
    const uint32_t count = s != nullptr ? s->count : 0;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = s->units[i];
    return count;
}

uint32_t SelectionManager::GetPlayerSelectionCount(int32_t player)
{
    const ReplicatedSelection* s = SelectionOf(player);
    return s != nullptr ? s->count : 0;
}

int32_t SelectionManager::IsInPlayerSelection(const Unit* unit, int32_t player)
{
    const ReplicatedSelection* s = SelectionOf(player);
    return s != nullptr && unit != nullptr && SelectionIndexOf(*s, unit) >= 0 ? 1 : 0;
}

// Level end: every player's selection is emptied. The unit pool may be gone
// already, so the units' flags are left to their own reset.
void SelectionManager::Reset()
{
    SelectionManager::SetHoverUnit(nullptr);
    for (ReplicatedSelection& s : sPlayerSelections)
        s = ReplicatedSelection();
    for (int32_t p = 0; p < static_cast<int32_t>(SELECTION_PLAYER_COUNT); ++p)
        SelectionManager::SetPlayerSelectedBuilding(p, nullptr);
}

// --- Replicated selected buildings and control groups ----------------------------

namespace {

// Handles rather than pointers, so a building that is gone is noticed at lookup. 0xFFFF means
// none, and each player needs it written out here: entries left out would start as 0.
uint16_t sSelectedBuildings[SELECTION_PLAYER_COUNT] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                       0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

bool ValidSelectionPlayer(int32_t player) { return player >= 0 && player < static_cast<int32_t>(SELECTION_PLAYER_COUNT); }

template <typename Visit>
void ForEachOwnedBuilding(int32_t player, Visit visit)
{
    // Scans the whole building pool in index order, which decides which building SelectPlayerGroup
    // finds first.
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i)
        if (Building* b = BuildingManager::GetBuilding(i); b != nullptr && !b->IsDead() && b->GetOwner() == player)
            visit(b);
}

template <typename Visit>
void ForEachOwnedUnit(int32_t player, Visit visit)
{
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor))
        visit(u);
}

// Labels the player's selected building or, failing that, the selected units, never both. The
// player must be valid, because the selection is used without a null check.
void LabelSelection(int32_t player, int32_t group)
{
    if (Building* b = SelectionManager::GetPlayerSelectedBuilding(player); b != nullptr && b->GetOwner() == player) {
        b->m_Group = group;
        return;
    }
    ReplicatedSelection* s = SelectionOf(player);
    // A selection may hold other players' units; those keep their label.
    for (uint32_t i = 0; i < s->count; ++i)
        if (s->units[i]->m_Owner == player)
            s->units[i]->m_GroupLabel = group;
}

}  // namespace

void SelectionManager::SetPlayerSelectedBuilding(int32_t player, Building* building)
{
    if (ValidSelectionPlayer(player))
        sSelectedBuildings[player] = building != nullptr ? building->GetHandle() : 0xFFFF;
}

Building* SelectionManager::GetPlayerSelectedBuilding(int32_t player)
{
    if (!ValidSelectionPlayer(player) || sSelectedBuildings[player] == 0xFFFF)
        return nullptr;
    Building* b = GetBuildingFromHandle(sSelectedBuildings[player], 0);
    // The lookup also forgets a building that is dead or gone, so later calls return null early.
    if (b == nullptr || b->IsDead())
        sSelectedBuildings[player] = 0xFFFF;
    return sSelectedBuildings[player] != 0xFFFF ? b : nullptr;
}

// Replaces the group. Old members lose the label before the selection gets it; the other way round
// the new members would be wiped too. An object has one label, so putting a unit of group 2 into
// group 3 takes it out of 2.
void SelectionManager::SetPlayerGroup(int32_t player, int32_t group)
{
    if (!ValidSelectionPlayer(player))
        return;
    ForEachOwnedBuilding(player, [&](Building* b) {
        if (b->m_Group == group)
            b->m_Group = -1;
    });
    ForEachOwnedUnit(player, [&](Unit* u) {
        if (u->m_GroupLabel == group)
            u->m_GroupLabel = -1;
    });
    LabelSelection(player, group);
}

void SelectionManager::AddToPlayerGroup(int32_t player, int32_t group)
{
    // Present members keep their label, unlike in SetPlayerGroup.
    if (ValidSelectionPlayer(player))
        LabelSelection(player, group);
}

// Replaces the whole selection with the group, even when the group turns out to be empty. A
// building with the label wins, and units sharing that label are then not selected.
void SelectionManager::SelectPlayerGroup(int32_t player, int32_t group)
{
    if (!ValidSelectionPlayer(player))
        return;
    ClearPlayerSelection(player);
    sSelectedBuildings[player] = 0xFFFF;
    Building* found = nullptr;
    ForEachOwnedBuilding(player, [&](Building* b) {
        if (found == nullptr && b->m_Group == group)
            found = b;
    });
    if (found != nullptr) {
        SetPlayerSelectedBuilding(player, found);
        return;
    }
    ForEachOwnedUnit(player, [&](Unit* u) {
        // Units inside a building keep their label and can be picked again once outside.
        if (u->m_GroupLabel == group && !u->m_InBuilding && !IsObjectDead(u))
            AddToPlayerSelection(player, u);
    });
}
