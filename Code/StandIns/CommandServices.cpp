// Stand-ins for what a player's commands ask of subsystems not built yet:
// the water points of a water body (none is found).
#include "Units/PeasantManager.h"

GameObject* PeasantManager::FindWaterPointNearBuilding(float, float, float, float, int32_t, int32_t)
{
    return nullptr;
}
GameObject* PeasantManager::FindWaterPointForUnit(float, float, int32_t, const DatUnitsRow*)
{
    return nullptr;
}
