/*
 * Keeps one unit list and one building pointer in step with the objects' m_Selected flags and the
 * commands sent through gNetCommandBuffer. The pointers are borrowed, so a selected object must be
 * forgotten before it is freed, or a later deselect writes through a stale pointer. Selecting
 * units leaves the building selected and the reverse, so a caller wanting a replacement deselects
 * first, as ClickUnits does.
 */
#include "Tools/Headless/HeadlessSelection.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/SelectionUnitList.h"
#include "NetGame/NetCommandBuffer.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"

namespace {

SelectionUnitList sHeadlessUnits;
Building* sHeadlessBuilding = nullptr;

}  // namespace

int32_t HeadlessSelection::SelectUnit(Unit* unit)
{
    if (unit == nullptr || sHeadlessUnits.IndexOf(unit) >= 0 || sHeadlessUnits.count >= SELECTION_CAPACITY ||
        unit->m_InBuilding || unit->GetCurrentOrderKind() == ORDER_NONE)
        return 0;
    sHeadlessUnits.Append(unit);
    unit->m_Selected = 1;
    gNetCommandBuffer.SendSelectUnit(unit->GetHandle());
    return 1;
}

void HeadlessSelection::DeselectAllUnits()
{
    // Flags are cleared while the list still names the units; the command goes out even when the
    // list was empty.
    for (uint32_t i = 0; i < sHeadlessUnits.count; ++i)
        sHeadlessUnits.units[i]->m_Selected = 0;
    sHeadlessUnits.Clear();
    gNetCommandBuffer.SendDeselectAllUnits();
}

int32_t HeadlessSelection::SelectBuilding(Building* building)
{
    if (building == nullptr || building->IsDestroyed())
        return 0;
    // Picking the same building again also passes here: its flag drops, is set anew, and the
    // select command is repeated.
    if (sHeadlessBuilding != nullptr)
        DeselectBuilding(1);
    sHeadlessBuilding = building;
    building->m_Selected = 1;
    gNetCommandBuffer.SendSelectBuilding(building->GetHandle());
    return 1;
}

void HeadlessSelection::DeselectBuilding(int32_t silent)
{
    if (sHeadlessBuilding == nullptr)
        return;
    sHeadlessBuilding->m_Selected = 0;
    sHeadlessBuilding = nullptr;
    if (!silent)
        gNetCommandBuffer.SendDeselectBuilding();
}

Building* HeadlessSelection::GetSelectedBuilding()
{
    return sHeadlessBuilding;
}

void HeadlessSelection::ForgetUnit(Unit* unit)
{
    // A unit outside the list keeps its flag untouched; no command is sent either way.
    if (sHeadlessUnits.Remove(unit))
        unit->m_Selected = 0;
}

void HeadlessSelection::ForgetBuilding(Building* building)
{
    if (sHeadlessBuilding == building)
        sHeadlessBuilding = nullptr;
}

void HeadlessSelection::Reset()
{
    sHeadlessUnits.Clear();
    sHeadlessBuilding = nullptr;
}
