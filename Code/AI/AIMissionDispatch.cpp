// The war party's calls into its mission: the step, the answers to a moved
// front and to an attack on the owner, and the home party's step.
#include "AI/AIMission.h"
#include "AI/AIWarParty.h"

void AIWarParty::RunMission()
{
    if (!m_Fighting)
        return;
    if (const AIMission* mission = AIMission::Get(m_Mission))
        mission->Step(*this);
}

void AIWarParty::UpdateHomeGuard()
{
    AIMission::UpdateHomeGuard(*this);
}

void AIWarParty::NotifyFrontMoved()
{
    if (IsHomeParty())
        AIMission::HomeFrontMoved(*this);
    else if (const AIMission* mission = AIMission::Get(m_Mission))
        mission->OnFrontMoved(*this);
}

void AIWarParty::NotifyOwnerAttacked(Unit* attacker)
{
    if (IsHomeParty())
        AIMission::HomeCounterAttack(*this, attacker);
    else
        AIMission::CounterAttack(*this, attacker);
}
