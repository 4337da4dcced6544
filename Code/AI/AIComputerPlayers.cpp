/*
 * Hands each call to AIManager or to the one computer player it concerns. Calls about the whole
 * set, such as the tick start or a produced unit, go straight on. Calls that name an owner look up
 * that owner's AI first and do nothing when there is none, so the rules need not ask who is human.
 */
#include "AI/AIComputerPlayers.h"

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "AI/AIWarParty.h"
#include "AI/EconomyManager.h"
#include "UnitsAndBuildings/Unit.h"

float AIComputerPlayers::GetIntelligence(int32_t player)
{
    return AIManager::GetIntelligence(player);
}

void AIComputerPlayers::SetDifficulty(int32_t difficulty)
{
    AIPlayerProfileManager::SetDifficulty(difficulty);
}

void AIComputerPlayers::BeginTick()
{
    AIManager::BeginTick();
}

void AIComputerPlayers::ObserveUnit(Unit* unit)
{
    AIManager::ObserveUnit(unit);
}

void AIComputerPlayers::TallyBuilding(Building* building)
{
    AIManager::TallyBuilding(building);
}

void AIComputerPlayers::OnUnitProduced(Building* building, Unit* unit)
{
    AIManager::OnUnitProduced(building, unit);
}

void AIComputerPlayers::OnUnitEnteringBuilding(Unit* unit)
{
    AIManager::OnUnitEnteringBuilding(unit);
}

void AIComputerPlayers::OnUnitEngaged(Unit* unit, GameObject* target)
{
    AIManager::OnUnitEngaged(unit, target);
}

void AIComputerPlayers::OnUnitDisengaged(Unit* unit)
{
    AIManager::OnUnitDisengaged(unit);
}

void AIComputerPlayers::OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker)
{
    AIManager::OnHelpGiven(responder, victim, attacker);
}

void AIComputerPlayers::OnGearFitted(Unit* unit)
{
    AIManager::OnGearFitted(unit);
}

void AIComputerPlayers::AddDemand(int32_t player, int32_t rice, int32_t water)
{
    // The demand is dropped without notice when the player has no AI or its AI has no economy.
    if (AI* ai = AIManager::GetAI(player))
        if (EconomyManager* economy = ai->GetEconomy())
            economy->AddDemand(rice, water);
}

void AIComputerPlayers::OnUnitAttacked(Unit* victim, Unit* attacker)
{
    // The victim's own gear reaction comes first, then the player-wide notice, then the party's
    // hit count.
    if (AI* ai = AIManager::GetAI(victim->m_Owner)) {
        ai->OnUnitAttacked(victim, attacker);
        ai->OnAttacked(attacker);
        // A party number of -1 means the unit serves in no war party. For a party member the
        // attacker must not be null, as its owner is read here.
        if (victim->m_WarParty != -1) {
            if (AIWarParty* party = ai->GetWarParty(victim->m_WarParty))
                party->CountHitFrom(attacker->m_Owner);
        }
    }
}

void AIComputerPlayers::OnBuildingAttacked(int32_t owner, Unit* attacker)
{
    if (AI* ai = AIManager::GetAI(owner))
        ai->OnAttacked(attacker);
}

void AIComputerPlayers::AddDamageDealt(int32_t player, int32_t warParty, float amount)
{
    if (AI* ai = AIManager::GetAI(player))
        if (AIWarParty* party = ai->GetWarParty(warParty))
            party->AddDamageDealt(amount);
}

int32_t AIComputerPlayers::OnUnitAttacking(int32_t owner, Unit* unit, Unit* targetUnit, Building* targetBuilding)
{
    // Returns 0 when the owner has no computer player and 1 once the AI was told, whether or not
    // any gear was used.
    AI* ai = AIManager::GetAI(owner);
    if (ai == nullptr)
        return 0;
    ai->OnUnitAttacking(unit, targetUnit, targetBuilding);
    return 1;
}

void AIComputerPlayers::OnUnitAutoTarget(int32_t owner, Unit* unit, Unit* target)
{
    // The unit is passed twice because it is both the wearer of the gear and the searcher, so a
    // count around the searcher is taken around the unit itself.
    if (AI* ai = AIManager::GetAI(owner))
        ai->OnUnitAutoTarget(unit, unit, target);
}

void AIComputerPlayers::CountOrderNotice(int32_t owner)
{
    if (AI* ai = AIManager::GetAI(owner))
        ai->CountOrderNotice();
}
