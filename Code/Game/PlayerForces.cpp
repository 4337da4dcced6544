/*
 * Holds the one pointer through which player records reach units and buildings. Forces() looks at
 * it on each call, so callers need no null check and an implementation installed later answers
 * from the next call on. The pointer is not owned: nothing here deletes the object, and it must
 * outlive its use.
 */
#include "Game/PlayerForces.h"

namespace {

// A game without units or buildings.
class NoForces final : public PlayerForces
{
public:
    int32_t GetUnitKind(const Unit*) override { return -1; }
    uint32_t CountUnitsOfKind(int32_t, int32_t) override { return 0; }
    int32_t GetHorseKindOf(int32_t) override { return -1; }
    int32_t GetPopulation(int32_t) override { return 0; }
    int32_t GetTakenPopulation(int32_t) override { return 0; }
    void NotifyTechniqueLearned(int32_t, int32_t) override {}
    int32_t HasLivingBuildingOfKind(int32_t, int32_t) override { return 0; }
    uint32_t CountStabled(int32_t) override { return 0; }
    Building* FindIdleBuildingOfKind(int32_t, int32_t) override { return nullptr; }
    uint32_t SumBuildingPositions(int32_t, int32_t, float&, float&) override { return 0; }
    int32_t IsKindBarred(int32_t, int32_t) override { return 0; }
    // Dead and occupied answer 1, unlike the zeros around them, so that no building counts as free
    // for research.
    int32_t IsBuildingDead(Building*) override { return 1; }
    int32_t IsBuildingOccupied(Building*) override { return 1; }
    int32_t IsResearchedAt(const DatTechniquesRow*, Building*) override { return 0; }
    int32_t StartTechniqueAt(Building*, int32_t) override { return 0; }
    void ResetTechniqueAt(Building*) override {}
    void RemoveForces(int32_t) override {}
};

NoForces sNoForces;
PlayerForces* sForces = nullptr;

}  // namespace

PlayerForces& Forces()
{
    return sForces != nullptr ? *sForces : sNoForces;
}

void InstallPlayerForces(PlayerForces* forces)
{
    // Null is allowed and brings back the answers of sNoForces.
    sForces = forces;
}
