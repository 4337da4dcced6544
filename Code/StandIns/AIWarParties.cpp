// Stand-ins for the war parties' missions (a launched party disbands after
// 60 s) and the computer player's notices of fights and help: each notice
// notes what it was told in its computer player's notice log (tests read it).
#include <cstdio>
#include <cstring>
#include <string>

#include "AI/AI.h"
#include "AI/AIWarParty.h"
#include "Shell/GameClock.h"
#include "Units/Unit.h"

namespace {

std::string WarPartyNoticeName(const Unit* u)
{
    if (u == nullptr)
        return "none";
    return std::to_string(u->m_Kind) + "/" + std::to_string(u->m_Owner);
}

}  // namespace

// --- The war parties' missions ----------------------------------------------------------

// A launched party disbands 60 s after it set out.
void AIWarParty::RunMission()
{
    if (!m_Fighting)
        return;
    const uint32_t now = gGameClock.GetGameTime();
    if (m_Timers[0] == 0) {
        m_Timers[0] = static_cast<int32_t>(now == 0 ? 1 : now);
        m_Timers[1] = 60000;
        return;
    }
    if (gGameClock.ElapsedSince(static_cast<uint32_t>(m_Timers[0])) >= static_cast<uint32_t>(m_Timers[1]))
        Disband();
}

void AIWarParty::UpdateHomeGuard()
{}
void AIWarParty::NotifyFrontMoved()
{}
void AIWarParty::NotifyOwnerAttacked(Unit*)
{}

// --- The computer player's notices of fights and help ------------------------------------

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
