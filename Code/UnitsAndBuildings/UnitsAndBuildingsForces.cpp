/*
 * Answers questions about a player's units and buildings, and carries out a few commands on them,
 * by passing each call to a static manager or to the object handed in. Nothing is stored between
 * calls, so each answer reflects what the managers hold at that moment. The building searches walk
 * one player's list by index and skip null entries. Where a building gives a yes or no, the result
 * becomes 1 or 0.
 */
#include "UnitsAndBuildings/UnitsAndBuildingsForces.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
#include "UnitsAndBuildings/MagicObjectManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"

int32_t UnitsAndBuildingsForces::GetUnitKind(const Unit* unit)
{
    return unit->GetKindId();
}

uint32_t UnitsAndBuildingsForces::CountUnitsOfKind(int32_t player, int32_t kind)
{
    return UnitManager::CountUnitsOfKind(player, kind);
}

int32_t UnitsAndBuildingsForces::GetHorseKindOf(int32_t unitType)
{
    return UnitManager::GetHorseKindOf(unitType);
}

int32_t UnitsAndBuildingsForces::GetPopulation(int32_t player)
{
    return UnitManager::GetPopulation(player);
}

// Sums five separate counts, each cast to signed first so that the addition is done in int32_t.
// Counts of 2, 1, 0, 3 and 4 give 10. GetPopulation is not part of the sum.
int32_t UnitsAndBuildingsForces::GetTakenPopulation(int32_t player)
{
    return static_cast<int32_t>(MagicAbilityManager::GetPlayerUnitCount(player)) +
           static_cast<int32_t>(KeepManager::GetPlayerCount(player)) +
           static_cast<int32_t>(KeepManager::GetOccupiedHeroSlots(player)) +
           static_cast<int32_t>(CrypManager::GetOccupiedSummonSlots(player)) +
           static_cast<int32_t>(UnitManager::CountDeadUnits(player));
}

void UnitsAndBuildingsForces::NotifyTechniqueLearned(int32_t player, int32_t technique)
{
    UnitManager::NotifyTechniqueLearned(player, technique);
}

int32_t UnitsAndBuildingsForces::HasLivingBuildingOfKind(int32_t player, int32_t kind)
{
    return BuildingManager::HasLivingBuildingOfKind(player, kind);
}

// Buildings still under construction add nothing: two complete ones with 3 and 2 stabled and an
// incomplete one give 5.
uint32_t UnitsAndBuildingsForces::CountStabled(int32_t player)
{
    uint32_t total = 0;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b && b->IsComplete())
            total += b->GetStabledCount();
    }
    return total;
}

// Returns the first match in list order, or null if there is none. The three tests for being
// occupied are the same as in IsBuildingOccupied, so change both together.
Building* UnitsAndBuildingsForces::FindIdleBuildingOfKind(int32_t player, int32_t kind)
{
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b && b->GetKind() == kind && !b->IsTraining() && !b->IsResearching() && !b->IsBusy())
            return b;
    }
    return nullptr;
}

// Adds to x and y without clearing them, so the caller must zero them to get a plain sum. From
// zero, buildings at (10, 20) and (30, 40) leave x = 40 and y = 60 and return 2, which gives a
// mean of (20, 30). A return of 0 leaves both untouched and must not be used as a divisor.
uint32_t UnitsAndBuildingsForces::SumBuildingPositions(int32_t player, int32_t kind, float& x, float& y)
{
    uint32_t count = 0;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b && b->GetKind() == kind) {
            x += b->m_Position.x;
            y += b->m_Position.y;
            ++count;
        }
    }
    return count;
}

int32_t UnitsAndBuildingsForces::IsKindBarred(int32_t player, int32_t kind)
{
    return BuildingManager::IsKindBarred(player, kind);
}

int32_t UnitsAndBuildingsForces::IsBuildingDead(Building* building)
{
    return building->IsDead() ? 1 : 0;
}

int32_t UnitsAndBuildingsForces::IsBuildingOccupied(Building* building)
{
    // The conditional binds more loosely than ||, so it applies to all three tests together.
    return building->IsTraining() || building->IsResearching() || building->IsBusy() ? 1 : 0;
}

int32_t UnitsAndBuildingsForces::IsResearchedAt(const DatTechniquesRow* row, Building* building)
{
    return UnitKindData::GetTechniqueBuilding(row) == building->GetKind() ? 1 : 0;
}

int32_t UnitsAndBuildingsForces::StartTechniqueAt(Building* building, int32_t technique)
{
    return building->StartTechnique(technique) ? 1 : 0;
}

void UnitsAndBuildingsForces::ResetTechniqueAt(Building* building)
{
    building->ResetTechnique();
}

void UnitsAndBuildingsForces::RemoveForces(int32_t player)
{
    UnitManager::RemovePlayerUnits(player);
    BuildingManager::RemovePlayerBuildings(player);
    MagicObjectManager::RemovePlayerObjects(player);
}
