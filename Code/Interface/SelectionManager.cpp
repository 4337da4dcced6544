// The selection manager: the local selection and highlight, the replicated
// selections of the ten players, and the control groups of both sides.
#include "Interface/SelectionManager.h"

#include "UnitsAndBuildings/SelectionUnitList.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Interface/InterfaceCommon.h"
#include "Interface/InterfaceManager.h"
#include "Interface/InterfaceMouse.h"
#include "NetGame/NetCommandBuffer.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"

namespace {


// Plain pointers that own nothing. A unit or building that goes away has to be taken out through
// ForgetUnit or ForgetBuilding, or the functions below would follow a stale pointer.
SelectionUnitList sHighlight;
SelectionUnitList sSelection;
Building* sSelectedBuilding = nullptr;
Unit* sFocusUnit = nullptr;
Unit* sHoverUnit = nullptr;

// Selecting or dropping a unit or building disarms the repair and rice-paddy
// orders, which need the selection they were armed for.
void DisarmSelectionOrders()
{
    // Any other armed kind stays armed when the selection changes.
    if (InterfaceManager::GetArmedOrderKind() == 2 || InterfaceManager::GetArmedOrderKind() == 3)
        InterfaceManager::ArmOrder(InterfaceManager::GetArmedOrderKind(), 0);
}

// The building table has no kind that refuses selection: every standing
// building may be selected.
bool IsSelectableKind(const Building* building)
{
    return !building->IsDestroyed();
}

int32_t RankOf(const Unit* u)
{
    // A unit without kind data ranks 0, so SortSelection can compare it like the others.
    return u->m_pKindData != nullptr ? UnitKindData::GetTargetRank(u->m_pKindData) : 0;
}

}  // namespace

int32_t SelectionManager::Init()
{
    Reset();
    return 1;
}

void SelectionManager::Shutdown()
{
    Reset();
}

// Level end: the unit pool may be gone already, so the units' flags are left
// to their own reset.
void SelectionManager::Reset()
{
    ResetLocal();
    PlayerSelections::Reset();
}

void SelectionManager::ResetLocal()
{
    sHighlight.Clear();
    sSelection.Clear();
    sSelectedBuilding = nullptr;
    sFocusUnit = nullptr;
    sHoverUnit = nullptr;
}

Unit* SelectionManager::GetHoverUnit()
{
    return sHoverUnit;
}
void SelectionManager::SetHoverUnit(Unit* unit)
{
    sHoverUnit = unit;
}

// --- Local side -------------------------------------------------------------------------

int32_t SelectionManager::AddHighlight(Unit* unit)
{
    // Append comes last in the test, so the flag is set only for a unit that really is in the
    // list, and list and flag stay in agreement.
    if (unit == nullptr || unit->m_Highlighted || !sHighlight.Append(unit))
        return 0;
    unit->m_Highlighted = 1;
    return 1;
}

void SelectionManager::RemoveHighlight(Unit* unit)
{
    if (unit != nullptr && sHighlight.Remove(unit))
        unit->m_Highlighted = 0;
}

void SelectionManager::ClearHighlight()
{
    // The flags go first, because after Clear the list no longer leads to the units.
    for (uint32_t i = 0; i < sHighlight.count; ++i)
        sHighlight.units[i]->m_Highlighted = 0;
    sHighlight.Clear();
}

uint32_t SelectionManager::GetHighlightCount()
{
    return sHighlight.count;
}

int32_t SelectionManager::SelectUnit(Unit* unit)
{
    // Membership is read from the list and not from m_Selected, since SyncFromUnitFlags passes
    // units whose flag is already set. The count is checked here too, so the Append below has room
    // and its result needs no test.
    if (unit == nullptr || sSelection.IndexOf(unit) >= 0 || sSelection.count >= SELECTION_CAPACITY ||
        unit->m_InBuilding || unit->GetCurrentOrderKind() == ORDER_NONE)
        return 0;
    sSelection.Append(unit);
    unit->m_Selected = 1;
    gNetCommandBuffer.SendSelectUnit(unit->GetHandle());
    return 1;
}

// The flag is cleared even for a unit that was not in the list, but a command goes out only for
// one that was, so the replicated side is not told of a change that did not happen. Armed orders
// are dropped even when the unit is null.
void SelectionManager::DeselectUnit(Unit* unit, int32_t silent)
{
    DisarmSelectionOrders();
    if (unit == nullptr)
        return;
    const bool was = sSelection.Remove(unit);
    unit->m_Selected = 0;
    if (was && !silent)
        gNetCommandBuffer.SendDeselectUnit(unit->GetHandle());
}

void SelectionManager::DeselectAllUnits()
{
    DisarmSelectionOrders();
    for (uint32_t i = 0; i < sSelection.count; ++i)
        sSelection.units[i]->m_Selected = 0;
    sSelection.Clear();
    gNetCommandBuffer.SendDeselectAllUnits();
}

int32_t SelectionManager::SelectBuilding(Building* building)
{
    if (building == nullptr || !IsSelectableKind(building))
        return 0;
    // The old building leaves silently, so a switch sends just the one select command. Selecting
    // the same building again also passes through here: its flag goes to 0 and back to 1.
    if (sSelectedBuilding != nullptr)
        DeselectBuilding(1);
    sSelectedBuilding = building;
    building->m_Selected = 1;
    gNetCommandBuffer.SendSelectBuilding(building->GetHandle());
    return 1;
}

void SelectionManager::DeselectBuilding(int32_t silent)
{
    DisarmSelectionOrders();
    if (sSelectedBuilding == nullptr)
        return;
    sSelectedBuilding->m_Selected = 0;
    sSelectedBuilding = nullptr;
    if (!silent)
        gNetCommandBuffer.SendDeselectBuilding();
}

// A stable insertion sort into two parts, joined again at the end. Plain units of rank 3, 5 and 3
// become 5, first 3, second 3; a unit with battle gear and rank 1 would still stand before them
// all. No command is sent and no flag changes, only the local order.
void SelectionManager::SortSelection()
{
    SelectionUnitList gear, plain;
    for (uint32_t i = 0; i < sSelection.count; ++i) {
        Unit* u = sSelection.units[i];
        SelectionUnitList& part = u->GetBattleGear() != nullptr ? gear : plain;
        // Before the first unit of lower rank; equal ranks keep their order.
        uint32_t at = 0;
        while (at < part.count && RankOf(part.units[at]) >= RankOf(u))
            ++at;
        // The shift runs from the back, so that no pointer is overwritten before it has moved up
        // one place.
        for (uint32_t k = part.count; k > at; --k)
            part.units[k] = part.units[k - 1];
        part.units[at] = u;
        ++part.count;
    }
    // Both parts together hold exactly the units that were in the list, so writing them back
    // cannot pass its capacity.
    sSelection.count = 0;
    for (uint32_t i = 0; i < gear.count; ++i)
        sSelection.units[sSelection.count++] = gear.units[i];
    for (uint32_t i = 0; i < plain.count; ++i)
        sSelection.units[sSelection.count++] = plain.units[i];
    // A walk begun before the sort would otherwise go on in the middle of a different order.
    sSelection.cursor = 0;
}

void SelectionManager::SyncFromUnitFlags()
{
    // Units that lost their flag leave; when none is left the selection is
    // cleared with one command.
    uint32_t kept = 0;
    // The survivors are counted before anything is removed, to choose between one command for all
    // and one for each leaver. A unit no longer in use counts as lost even if its flag is still
    // set.
    for (uint32_t i = 0; i < sSelection.count; ++i)
        if (sSelection.units[i]->IsInUse() && sSelection.units[i]->m_Selected)
            ++kept;
    if (kept == 0 && sSelection.count > 0) {
        DeselectAllUnits();
    } else {
        // The index stays put after a removal because another unit then takes the slot. With A, B,
        // C and B unflagged, B goes at index 1 and C is examined there next.
        for (uint32_t i = 0; i < sSelection.count;) {
            Unit* u = sSelection.units[i];
            if (!u->IsInUse() || !u->m_Selected)
                DeselectUnit(u);
            else
                ++i;
        }
    }
    // Newly flagged units join in the unit manager's order; those refused
    // (the list is full, no order yet) lose the flag again.
    uint32_t cursor = 0;
    // Joining comes after leaving so that the freed places can be used: with 50 selected and 5
    // unflagged, 5 new units still fit. Units already in the list are passed over and cause no
    // second command.
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        if (!u->m_Selected || sSelection.IndexOf(u) >= 0)
            continue;
        if (!SelectUnit(u))
            u->m_Selected = 0;
    }
    SortSelection();
}

uint32_t SelectionManager::GetSelectedCount()
{
    return sSelection.count;
}
int32_t SelectionManager::HasSelectedBuilding()
{
    return sSelectedBuilding != nullptr ? 1 : 0;
}
Building* SelectionManager::GetSelectedBuilding()
{
    return sSelectedBuilding;
}
Unit* SelectionManager::GetSelectedUnit(uint32_t i)
{
    return i < sSelection.count ? sSelection.units[i] : nullptr;
}

Unit* SelectionManager::GetFirstSelectedUnit()
{
    // The cursor belongs to the list itself, so there is one walk at a time: a second walk started
    // inside the first moves the first one's place as well.
    sSelection.cursor = 0;
    return GetNextSelectedUnit();
}

Unit* SelectionManager::GetNextSelectedUnit()
{
    return sSelection.cursor < sSelection.count ? sSelection.units[sSelection.cursor++] : nullptr;
}

uint32_t SelectionManager::CountSelectedPeasants()
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < sSelection.count; ++i)
        n += IsPeasantKind(sSelection.units[i]->GetKindId()) ? 1u : 0u;
    return n;
}

int32_t SelectionManager::IsSelectionForeign()
{
    // The first unit speaks for the whole list; an empty selection is not foreign.
    return sSelection.count > 0 && sSelection.units[0]->GetOwner() != InterfaceLocalPlayer() ? 1 : 0;
}

int32_t SelectionManager::IsSelectedBuildingForeign()
{
    return sSelectedBuilding != nullptr && sSelectedBuilding->GetOwner() != InterfaceLocalPlayer() ? 1 : 0;
}

void SelectionManager::SetFocusUnit(Unit* unit)
{
    sFocusUnit = unit;
}
void SelectionManager::ClearFocusUnit()
{
    sFocusUnit = nullptr;
}
Unit* SelectionManager::GetFocusUnit()
{
    return sFocusUnit;
}

// Per game turn: what the local player can no longer see leaves a selection
// of another player's units.
namespace {
uint32_t sValidations = 0;
}

uint32_t SelectionManager::GetValidateCount()
{
    return sValidations;
}

void SelectionManager::Validate()
{
    ++sValidations;
    const int32_t local = InterfaceLocalPlayer();
    if (sSelection.count > 0) {
        // Ownership is judged by the first unit, as in IsSelectionForeign.
        const int32_t owner = sSelection.units[0]->GetOwner();
        if (owner == local || PlayerManager::AreAllies(local, owner))
            return;
        for (uint32_t i = 0; i < sSelection.count;) {
            Unit* u = sSelection.units[i];
            if (!FogOfWar::IsUnitVisible(local, u)) {
                DeselectUnit(u);
                // Each restart follows a removal that made the list shorter, so the loop comes to
                // an end.
                i = 0;  // the walk restarts from the first unit
            } else {
                ++i;
            }
        }
    }
    if (sSelectedBuilding != nullptr && sSelectedBuilding->GetOwner() != local &&
        !FogOfWar::IsBuildingVisible(local, sSelectedBuilding))
        DeselectBuilding();
}

// --- Control groups ---------------------------------------------------------------------

namespace {

template <class Fn>
void ForEachBuildingOf(int32_t player, Fn fn)
{
    uint32_t cursor = 0;
    for (Building* b = BuildingManager::GetFirstOfPlayer(player, &cursor); b != nullptr;
         b = BuildingManager::GetNextOfPlayer(player, &cursor))
        fn(b);
}

template <class Fn>
void ForEachUnitOf(int32_t player, Fn fn)
{
    uint32_t cursor = 0;
    // NextUnit walks the units of all players, so the owner is tested here, while the building
    // manager's walk above takes the player itself.
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->GetOwner() == player)
            fn(u);
}

// Stamps n on the own selected building, or else on the leading own units.
void StampLocal(int32_t n)
{
    const int32_t local = InterfaceLocalPlayer();
    // A selected building takes precedence: the units are not stamped then, even when the building
    // belongs to someone else and gets no stamp itself.
    if (sSelectedBuilding != nullptr) {
        if (sSelectedBuilding->GetOwner() == local)
            sSelectedBuilding->m_Group = n;
        return;
    }
    for (uint32_t i = 0; i < sSelection.count; ++i) {
        if (sSelection.units[i]->GetOwner() != local)
            break;
        sSelection.units[i]->m_GroupLabel = n;
    }
}

}  // namespace

void SelectionManager::SetGroup(int32_t n)
{
    if (sSelection.count == 0 && sSelectedBuilding == nullptr)
        return;
    if (n == -1) {
        // Clearing applies to whatever is selected, without the owner test that StampLocal makes.
        for (uint32_t i = 0; i < sSelection.count; ++i)
            sSelection.units[i]->m_GroupLabel = -1;
        if (sSelectedBuilding != nullptr)
            sSelectedBuilding->m_Group = -1;
    } else {
        const int32_t local = InterfaceLocalPlayer();
        // The number is first taken from all its present holders, so the group ends up as the new
        // selection alone. If group 3 was A and B and C is selected, A and B fall to -1 and C gets
        // 3.
        ForEachUnitOf(local, [n](Unit* u) {
            if (u->m_GroupLabel == n)
                u->m_GroupLabel = -1;
        });
        ForEachBuildingOf(local, [n](Building* b) {
            if (b->m_Group == n)
                b->m_Group = -1;
        });
        StampLocal(n);
    }
    // The number travels as 16 bits without sign, so -1 goes out as 65535.
    gNetCommandBuffer.SendSetGroup(static_cast<uint16_t>(n));
}

void SelectionManager::AddToGroup(int32_t n)
{
    if (n == -1 || (sSelection.count == 0 && sSelectedBuilding == nullptr))
        return;
    // Nobody loses the number here, so the group's earlier members stay. A unit holds one number
    // at a time: joining group 4 takes it out of group 2.
    StampLocal(n);
    gNetCommandBuffer.SendAddToGroup(static_cast<uint16_t>(n));
}

void SelectionManager::SelectGroup(int32_t n)
{
    InterfaceMouse::CancelPlacement();
    // The old selection is dropped by hand instead of through the Deselect methods, which would
    // each send a command; the group command sent at the end is the only one.
    if (sSelectedBuilding != nullptr) {
        sSelectedBuilding->m_Selected = 0;
        sSelectedBuilding = nullptr;
    }
    for (uint32_t i = 0; i < sSelection.count; ++i)
        sSelection.units[i]->m_Selected = 0;
    sSelection.Clear();
    const int32_t local = InterfaceLocalPlayer();
    Building* building = nullptr;
    ForEachBuildingOf(local, [&](Building* b) {
        // The first standing building with the number wins, and later ones are passed over. When
        // one is found, the units that carry the same number are not selected.
        if (building == nullptr && b->m_Group == n && !b->IsDestroyed())
            building = b;
    });
    if (building != nullptr) {
        sSelectedBuilding = building;
        building->m_Selected = 1;
        gNetCommandBuffer.SendSelectGroup(static_cast<uint16_t>(n));
        return;
    }
    ForEachUnitOf(local, [n](Unit* u) {
        // Append is tried last, so units that no longer fit in the list do not get the flag.
        if (u->m_GroupLabel == n && !u->m_InBuilding && !u->IsDead() && sSelection.Append(u))
            u->m_Selected = 1;
    });
    SortSelection();
    gNetCommandBuffer.SendSelectGroup(static_cast<uint16_t>(n));
}

uint32_t SelectionManager::CountGroup(int32_t n)
{
    if (n == -1)
        return 0;
    if (sSelectedBuilding != nullptr)
        return 1;
    uint32_t count = 0;
    ForEachUnitOf(InterfaceLocalPlayer(), [&](Unit* u) { count += u->m_GroupLabel == n ? 1u : 0u; });
    return count;
}

int32_t SelectionManager::GetSelectionGroup()
{
    if (sSelectedBuilding != nullptr)
        return sSelectedBuilding->m_Group;
    if (sSelection.count == 0 || sSelection.units[0]->GetOwner() != InterfaceLocalPlayer())
        return -1;
    const int32_t g = sSelection.units[0]->m_GroupLabel;
    if (g == -1)
        return -1;
    for (uint32_t i = 0; i < sSelection.count; ++i)
        if (sSelection.units[i]->m_GroupLabel != g)
            return -1;
    // All selected units carry g at this point, so equal counts mean that the selection is the
    // complete group. With 5 units in group 2 and 4 of them selected, the answer is -1.
    return CountGroup(g) == sSelection.count ? g : -1;
}

// --- What the game tells the local side --------------------------------------------------

void SelectionManager::ForgetUnit(Unit* unit)
{
    // Unlike DeselectUnit this sends no command and disarms nothing; it only drops the local
    // references.
    if (sSelection.IndexOf(unit) >= 0) {
        sSelection.Remove(unit);
        unit->m_Selected = 0;
    }
    if (sHighlight.Remove(unit))
        unit->m_Highlighted = 0;
    if (sFocusUnit == unit)
        sFocusUnit = nullptr;
    if (sHoverUnit == unit)
        sHoverUnit = nullptr;
}

void SelectionManager::ForgetBuilding(Building* building)
{
    if (sSelectedBuilding == building)
        sSelectedBuilding = nullptr;
}

// --- Saved games ------------------------------------------------------------------------

void SelectionManager::CaptureSavedState(SavedState& out)
{
    // A fresh state first, so that nothing left in a reused object gets into the save.
    out = SavedState();
    out.local.assign(sSelection.units, sSelection.units + sSelection.count);
    out.localBuilding = sSelectedBuilding;
    PlayerSelections::CaptureSavedState(out.players);
}

void SelectionManager::RestoreSavedState(const SavedState& in)
{
    sSelection.Clear();
    for (Unit* u : in.local)
        if (u != nullptr && sSelection.IndexOf(u) < 0 && sSelection.Append(u))
            u->m_Selected = 1;
    // The old flag is dropped before the new one is set; in the other order, restoring the same
    // building would leave it unflagged.
    if (sSelectedBuilding != nullptr)
        sSelectedBuilding->m_Selected = 0;
    sSelectedBuilding = in.localBuilding;
    if (sSelectedBuilding != nullptr)
        sSelectedBuilding->m_Selected = 1;
    PlayerSelections::RestoreSavedState(in.players);
}
