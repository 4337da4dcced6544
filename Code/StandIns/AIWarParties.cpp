// Stand-ins for the computer player's notices of fights and help: each
// notice notes what it was told in its computer player's notice log (tests
// read it).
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
