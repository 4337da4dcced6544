// UnitsAndBuildingsForces: the units and buildings as the players' records
// reach them through their door (Game/PlayerForces.h). UnitManager installs
// the one instance as soon as it exists; each call answers or acts at once.
#pragma once

#include "Game/PlayerForces.h"

class UnitsAndBuildingsForces final : public PlayerForces
{
public:
    int32_t GetUnitKind(const Unit* unit) override;
    uint32_t CountUnitsOfKind(int32_t player, int32_t kind) override;
    int32_t GetHorseKindOf(int32_t unitType) override;
    int32_t GetPopulation(int32_t player) override;
    int32_t GetTakenPopulation(int32_t player) override;
    void NotifyTechniqueLearned(int32_t player, int32_t technique) override;
    int32_t HasLivingBuildingOfKind(int32_t player, int32_t kind) override;
    uint32_t CountStabled(int32_t player) override;
    Building* FindIdleBuildingOfKind(int32_t player, int32_t kind) override;
    uint32_t SumBuildingPositions(int32_t player, int32_t kind, float& x, float& y) override;
    int32_t IsKindBarred(int32_t player, int32_t kind) override;
    int32_t IsBuildingDead(Building* building) override;
    int32_t IsBuildingOccupied(Building* building) override;
    int32_t IsResearchedAt(const DatTechniquesRow* row, Building* building) override;
    int32_t StartTechniqueAt(Building* building, int32_t technique) override;
    void ResetTechniqueAt(Building* building) override;
    void RemoveForces(int32_t player) override;
};
