// Stand-ins for the economy planner's step and its peasant work until they
// are built: the planner plans nothing, finds no free peasant and sends none.
#include "AI/EconomyManager.h"

void EconomyManager::Update() {}

Unit* EconomyManager::FindPeasant(int32_t, int32_t) { return nullptr; }

int32_t EconomyManager::SendToCatchHorse(Unit*) { return 0; }

int32_t EconomyManager::GetGearBuilding(int32_t, int32_t* needed, int32_t* buildingKind, int32_t)
{
    *needed = -1;
    *buildingKind = -1;
    return 1;
}
