// Stand-ins for the notices that units send when they are hit or die: the
// computer players and their war parties and the console's attack alert.
// Each one writes what it was told into its own log (one line per notice,
// read and emptied by tests).
#include <cstdarg>
#include <cstdio>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIWarParty.h"
#include "Shell/PlayerManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"
#include "World/StaticObject.h"

namespace {

constexpr int32_t kNoticeAISlots = 9;
constexpr int32_t kNoticeWarParties = 9;  // 0..7 and the home party (id 27)
constexpr int32_t kNoticeHomeParty = 27;

AI sNoticeAIs[kNoticeAISlots];
AIWarParty sNoticeParties[kNoticeAISlots][kNoticeWarParties];
std::string sNoticeAILog[kNoticeAISlots];

// A log nobody reads (a running game) is started afresh rather than grown
// without bound.
constexpr size_t kNoticeLogLimit = 64 * 1024;

void Note(std::string& log, const char* format, ...)
{
    if (log.size() > kNoticeLogLimit)
        log.clear();
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log += line;
    log += '\n';
}

std::string Take(std::string& log)
{
    std::string out;
    out.swap(log);
    return out;
}

// A unit as the logs name it: "kind/owner", or "none".
std::string NoticeName(const Unit* u)
{
    if (u == nullptr)
        return "none";
    return std::to_string(u->m_Kind) + "/" + std::to_string(u->m_Owner);
}

std::string& PartyLog(const AIWarParty* party)
{
    static std::string none;
    return party->m_Player >= 0 && party->m_Player < kNoticeAISlots ? sNoticeAILog[party->m_Player] : none;
}

}  // namespace

// --- Computer players -----------------------------------------------------------------

AI* AIManager::GetAI(int32_t slot)
{
    if (slot < 0 || slot >= kNoticeAISlots || !PlayerManager::IsPlayerInGame(slot) ||
        !PlayerManager::IsComputerPlayer(slot))
        return nullptr;
    sNoticeAIs[slot].m_PlayerSlot = slot;
    return &sNoticeAIs[slot];
}

void AI::OnAttacked(Unit* attacker) { Note(sNoticeAILog[m_PlayerSlot], "OnAttacked %s", NoticeName(attacker).c_str()); }

void AI::OnUnitAttacked(Unit* unit, Unit* attacker)
{
    Note(sNoticeAILog[m_PlayerSlot], "OnUnitAttacked %s %s", NoticeName(unit).c_str(), NoticeName(attacker).c_str());
}

void AI::OnPeasantAttacked(Unit* attacker)
{
    Note(sNoticeAILog[m_PlayerSlot], "OnPeasantAttacked %s", NoticeName(attacker).c_str());
}

void AI::OnUnitEngaged(Unit* unit, Unit* target)
{
    Note(sNoticeAILog[m_PlayerSlot], "OnUnitEngaged %s %s", NoticeName(unit).c_str(), NoticeName(target).c_str());
}

void AI::OnUnitDisengaged(Unit* unit)
{
    Note(sNoticeAILog[m_PlayerSlot], "OnUnitDisengaged %s", NoticeName(unit).c_str());
}

void AI::OnHelpGiven(Unit* responder, Unit* victim, Unit* attacker)
{
    Note(sNoticeAILog[m_PlayerSlot], "OnHelpGiven %s %s %s", NoticeName(responder).c_str(),
         NoticeName(victim).c_str(), NoticeName(attacker).c_str());
}

void AI::CountOrderNotice() { Note(sNoticeAILog[m_PlayerSlot], "CountOrderNotice"); }
void AI::OnLookHere(const Z_Vector& p) { Note(sNoticeAILog[m_PlayerSlot], "OnLookHere %g %g", p.x, p.y); }
void AI::OnFightHere(const Z_Vector& p) { Note(sNoticeAILog[m_PlayerSlot], "OnFightHere %g %g", p.x, p.y); }

AIWarParty* AI::GetWarParty(int32_t id)
{
    int32_t index = -1;
    if (id >= 0 && id < 8)
        index = id;
    else if (id == kNoticeHomeParty)
        index = 8;
    if (index < 0 || m_PlayerSlot < 0 || m_PlayerSlot >= kNoticeAISlots)
        return nullptr;
    AIWarParty* party = &sNoticeParties[m_PlayerSlot][index];
    party->m_Player = m_PlayerSlot;
    party->m_Id = id;
    return party;
}

std::string AI::TakeNotices() { return m_PlayerSlot >= 0 ? Take(sNoticeAILog[m_PlayerSlot]) : std::string(); }

void AIWarParty::CountHitFrom(int32_t attackingPlayer)
{
    Note(PartyLog(this), "WarParty %d CountHitFrom %d", m_Id, attackingPlayer);
}

void AIWarParty::AddDamageDealt(float amount) { Note(PartyLog(this), "WarParty %d AddDamageDealt %g", m_Id, amount); }

