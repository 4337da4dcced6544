// Stand-ins for what a player's commands ask of subsystems not built yet:
// the water points of a water body (none is
// found), and a unit's ability commands (no ability is ready; the commands
// change nothing).
#include "Units/PeasantManager.h"
#include "Units/Unit.h"

GameObject* PeasantManager::FindWaterPointNearBuilding(float, float, float, float, int32_t, int32_t)
{
    return nullptr;
}
GameObject* PeasantManager::FindWaterPointForUnit(float, float, int32_t, const DatUnitsRow*)
{
    return nullptr;
}

int32_t Unit::IsAbilityReady() const
{
    return 0;
}
void Unit::TriggerAbility(int32_t)
{}
void Unit::SetAbilityArmed(int32_t)
{}
void Unit::UseAbilityOn(Unit*)
{}
void Unit::UseAbilityOnObject(WorldObject*)
{}
void Unit::UseAbilityOnBuilding(Building*)
{}
void Unit::UseAbilityAt(float, float)
{}
