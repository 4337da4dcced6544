/*
 * Routes calls to the installed computer players, or to a shared object that ignores notices and
 * answers zero, so callers of TheComputerPlayers need no null check. The installed object is not
 * owned: it must outlive its use here or be replaced first. Installing null brings the ignoring
 * object back.
 */
#include "Game/ComputerPlayers.h"

namespace {

// A game without computer players: no trait, no one to tell.
class NoComputerPlayers final : public ComputerPlayers
{
public:
    float GetIntelligence(int32_t) override { return 0.0f; }
    void SetDifficulty(int32_t) override {}
    void BeginTick() override {}
    void ObserveUnit(Unit*) override {}
    void TallyBuilding(Building*) override {}
    void OnUnitProduced(Building*, Unit*) override {}
    void OnGearFitted(Unit*) override {}
    void OnUnitEnteringBuilding(Unit*) override {}
    void OnUnitEngaged(Unit*, GameObject*) override {}
    void OnUnitDisengaged(Unit*) override {}
    void OnHelpGiven(Unit*, Unit*, Unit*) override {}
    void AddDemand(int32_t, int32_t, int32_t) override {}
    void OnUnitAttacked(Unit*, Unit*) override {}
    void OnBuildingAttacked(int32_t, Unit*) override {}
    void AddDamageDealt(int32_t, int32_t, float) override {}
    int32_t OnUnitAttacking(int32_t, Unit*, Unit*, Building*) override { return 0; }
    void OnUnitAutoTarget(int32_t, Unit*, Unit*) override {}
    void CountOrderNotice(int32_t) override {}
};

NoComputerPlayers sNoComputerPlayers;
// Set at compile time, so an installation made by another file's static constructor is not
// overwritten later.
ComputerPlayers* sPlayers = nullptr;

}  // namespace

ComputerPlayers& TheComputerPlayers()
{
    return sPlayers != nullptr ? *sPlayers : sNoComputerPlayers;
}

void InstallComputerPlayers(ComputerPlayers* players)
{
    sPlayers = players;
}
