// AIComputerPlayers: the computer players as the rules of units and buildings
// and the options reach them through their door (Game/ComputerPlayers.h).
// The profiles' file (AIPlayerProfileManager.cpp) installs the one instance
// as soon as it exists; each call does what the rule asked of the owner's
// computer player, at once.
#pragma once

#include "Game/ComputerPlayers.h"

class AIComputerPlayers final : public ComputerPlayers
{
public:
    float GetIntelligence(int32_t player) override;
    void SetDifficulty(int32_t difficulty) override;
    void BeginTick() override;
    void ObserveUnit(Unit* unit) override;
    void TallyBuilding(Building* building) override;
    void OnUnitProduced(Building* building, Unit* unit) override;
    void OnUnitEnteringBuilding(Unit* unit) override;
    void OnUnitEngaged(Unit* unit, GameObject* target) override;
    void OnUnitDisengaged(Unit* unit) override;
    void OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker) override;
    void OnGearFitted(Unit* unit) override;
    void AddDemand(int32_t player, int32_t rice, int32_t water) override;
    void OnUnitAttacked(Unit* victim, Unit* attacker) override;
    void OnBuildingAttacked(int32_t owner, Unit* attacker) override;
    void AddDamageDealt(int32_t player, int32_t warParty, float amount) override;
    int32_t OnUnitAttacking(int32_t owner, Unit* unit, Unit* targetUnit, Building* targetBuilding) override;
    void OnUnitAutoTarget(int32_t owner, Unit* unit, Unit* target) override;
    void CountOrderNotice(int32_t owner) override;
};
