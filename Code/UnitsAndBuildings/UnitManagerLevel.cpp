// The unit manager's level placements and its small look-ups for the
// interface.
#include "Game/NamedObjects.h"
#include "Game/GameFeedback.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "z_standard/Z_Quaternion.h"

namespace {

// The placement's transform.
Z_Matrix PlacementTransform(const UnitPlacement& u)
{
    return Z_Matrix(Z_Vector(u.m_Position[0], u.m_Position[1], u.m_Position[2]), PlacementOrientation(u.m_Orientation));
}

}  // namespace

void UnitManager::CreateLevelUnits()
{
    for (const UnitPlacement& u : gLevel.m_UnitPlacements) {
        // A placement with a negative kind, or one whose owner index gives no player, creates
        // nothing; the loop goes on with the next.
        if (u.m_Kind < 0)
            continue;
        Player* owner = PlayerManager::GetPlayer(u.m_Owner);
        if (owner == nullptr)
            continue;
        Unit* unit = CreateUnit(u.m_Kind, u.m_Owner, PlacementTransform(u), 0, -1);
        if (unit == nullptr)
            continue;
        // Both horse kinds are created for their owner like other placements but stay out of the
        // count in that player's statistics.
        if (u.m_Kind != KIND_WILD_HORSE && u.m_Kind != KIND_WARHORSE)
            owner->m_Statistics.CountUnit();
        const Z_String* name = gLevel.GetListItem(u.m_NameIndex);
        // The name is optional: a missing or empty list item leaves the unit unregistered.
        // Registration stores the unit's handle, not its pointer.
        if (name != nullptr && !name->IsEmpty())
            NamedObjects::Add(*name, unit->GetHandle());
    }
    // Released only after the loop, because u refers into this list on every pass.
    gLevel.FreeUnitPlacements();
}

Unit* UnitManager::GetPlayerListHead(int32_t player)
{
    // The cursor starts at 0 and is dropped on return, so the caller gets the first unit and
    // cannot continue the walk from here.
    uint32_t cursor = 0;
    return FirstPlayerUnit(player, &cursor);
}

Unit* UnitManager::GetHoverUnit() { return Feedback().HoverUnit(); }
