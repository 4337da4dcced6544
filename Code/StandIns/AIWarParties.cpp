// Stand-ins for the computer players' war parties, attack planning and
// battle-gear tactics: the war parties never gather or launch; every hook
// notes what it was told in its computer player's notice log (tests read it).
#include <cstdio>
#include <cstring>
#include <string>

#include "AI/AI.h"
#include "AI/AIWarParty.h"
#include "Units/Unit.h"

namespace {

std::string WarPartyNoticeName(const Unit* u)
{
    if (u == nullptr)
        return "none";
    return std::to_string(u->m_Kind) + "/" + std::to_string(u->m_Owner);
}

void NoteFor(AI* ai, const std::string& line)
{
    if (ai != nullptr)
        ai->AppendNotice(line);
}

std::string PointText(const Z_Vector& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", p.x, p.y);
    return text;
}

}  // namespace

// --- War parties ------------------------------------------------------------------------

void AIWarParty::Start(int32_t player, AI* ai, int32_t id)
{
    m_Player = player;
    m_AI = ai;
    m_Id = id;
    m_Fighting = ai != nullptr ? ai->GetFightingSwitch() : 1;
}

void AIWarParty::SetMission(int32_t mission, int32_t, int32_t, int32_t, uint32_t, uint32_t, int32_t)
{
    m_Mission = mission;
}

void AIWarParty::Update()
{}
void AIWarParty::UpdateHomeGuard()
{}
bool AIWarParty::IsActive() const
{
    return false;
}
bool AIWarParty::IsLaunched() const
{
    return false;
}
uint32_t AIWarParty::GetMemberCount() const
{
    return 0;
}
void AIWarParty::OnOwnerAttacked(Unit*)
{}

void AIWarParty::WriteSnapshot(uint8_t* bytes) const
{
    std::memset(bytes, 0, AI_WAR_PARTY_SNAPSHOT_BYTES);
    std::memcpy(bytes, &m_Id, 4);
    std::memcpy(bytes + 4, &m_Mission, 4);
}

void AIWarParty::CountHitFrom(int32_t attackingPlayer)
{
    NoteFor(m_AI, "WarParty " + std::to_string(m_Id) + " CountHitFrom " + std::to_string(attackingPlayer));
}

void AIWarParty::AddDamageDealt(float amount)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", amount);
    NoteFor(m_AI, "WarParty " + std::to_string(m_Id) + " AddDamageDealt " + text);
}

// --- The computer player's planning and battle-gear hooks --------------------------------

void AI::OnUnitAttacked(Unit* unit, Unit* attacker)
{
    AppendNotice("OnUnitAttacked " + WarPartyNoticeName(unit) + " " + WarPartyNoticeName(attacker));
}

void AI::OnPeasantAttacked(Unit* attacker)
{
    AppendNotice("OnPeasantAttacked " + WarPartyNoticeName(attacker));
}

void AI::OnUnitEngaged(Unit* unit, Unit* target)
{
    AppendNotice("OnUnitEngaged " + WarPartyNoticeName(unit) + " " + WarPartyNoticeName(target));
}

void AI::OnUnitDisengaged(Unit* unit)
{
    AppendNotice("OnUnitDisengaged " + WarPartyNoticeName(unit));
}

void AI::OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker)
{
    AppendNotice("OnHelpGiven " + WarPartyNoticeName(responder) + " " + WarPartyNoticeName(victim) + " " +
                 WarPartyNoticeName(attacker));
}

void AI::OnLookHere(const Z_Vector& point)
{
    AppendNotice("OnLookHere " + PointText(point));
}
void AI::OnFightHere(const Z_Vector& point)
{
    AppendNotice("OnFightHere " + PointText(point));
}

void AI::PlanAttack()
{}
void AI::Replan()
{
    m_PreviousFrontRegion = m_FrontRegion;
}
void AI::ReviewUnitAbilities()
{}
void AI::UseTowerAbilities()
{}
void AI::CheckLastStand()
{}

// No war party gathers members.
int32_t AI::GetGatheringPartyEntries(int32_t*, int32_t)
{
    return -1;
}
