// Stand-ins for the notices that units send when they are hit or die: the
// computer players and their war parties, the console's attack alert, the
// keep, crypt and serpent managers and the horse spawner's counts. Each one
// writes what it was told into its own log (one line per notice, read and
// emptied by tests) and otherwise answers as
// the real subsystem would: the serpent manager's raiser takes its owner's
// bound and raised units with it, a raven leaves the crypt's list, and a
// marker's animals may stand at the marker itself.
#include <cstdarg>
#include <cstdio>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIWarParty.h"
#include "Buildings/CrypManager.h"
#include "Buildings/KeepManager.h"
#include "Buildings/SerpentManager.h"
#include "Interface/Console.h"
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
std::string sNoticeAlerts, sNoticeKeep, sNoticeCryp, sNoticeSerpent;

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

// --- Console ----------------------------------------------------------------------------

void Console::AddAttackAlert(const Z_Vector& position)
{
    Note(sNoticeAlerts, "AddAttackAlert %g %g", position.x, position.y);
}

std::string Console::TakeAlerts() { return Take(sNoticeAlerts); }

// --- Keep, crypts and serpents ------------------------------------------------------------

void KeepManager::OnKeepUnitDied(int32_t player) { Note(sNoticeKeep, "OnKeepUnitDied %d", player); }
void KeepManager::OnHeroDied(int32_t player, int32_t kind) { Note(sNoticeKeep, "OnHeroDied %d %d", player, kind); }
std::string KeepManager::TakeNotices() { return Take(sNoticeKeep); }

void CrypManager::OnCrypUnitDied(int32_t player, int32_t kind) { Note(sNoticeCryp, "OnCrypUnitDied %d %d", player, kind); }

void CrypManager::AddRavenUnit(Unit* unit) { Note(sNoticeCryp, "AddRavenUnit %s", NoticeName(unit).c_str()); }
void CrypManager::AddStormUnit(Unit* unit) { Note(sNoticeCryp, "AddStormUnit %s", NoticeName(unit).c_str()); }

void CrypManager::RemoveRavenUnit(Unit* unit)
{
    Note(sNoticeCryp, "RemoveRavenUnit %s", NoticeName(unit).c_str());
    TrackValue(unit, 0);
}

void CrypManager::RemoveStormUnit(Unit* unit) { Note(sNoticeCryp, "RemoveStormUnit %s", NoticeName(unit).c_str()); }
std::string CrypManager::TakeNotices() { return Take(sNoticeCryp); }

void SerpentManager::SetRaiser(Unit* unit) { Note(sNoticeSerpent, "SetRaiser %s", NoticeName(unit).c_str()); }
void SerpentManager::AddBoundUnit(Unit* unit) { Note(sNoticeSerpent, "AddBoundUnit %s", NoticeName(unit).c_str()); }
void SerpentManager::AddRaisedUnit(Unit* unit) { Note(sNoticeSerpent, "AddRaisedUnit %s", NoticeName(unit).c_str()); }

void SerpentManager::OnRaiserGone(Unit* unit)
{
    if (unit == nullptr)
        return;
    Note(sNoticeSerpent, "OnRaiserGone %s", NoticeName(unit).c_str());
    // The owner's first three living bound units hold its slots; they and
    // every raised unit of the owner die with the raiser.
    const int32_t owner = unit->m_Owner;
    int32_t bound = 0;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        if (u == unit || u->m_Owner != owner || u->IsDead())
            continue;
        if (u->m_Kind == 27 && bound < 3) {
            ++bound;
            u->Die();
        } else if (u->m_Kind == 83) {
            u->Die();
        }
    }
}

void SerpentManager::RemoveRaisedUnit(Unit* unit)
{
    Note(sNoticeSerpent, "RemoveRaisedUnit %s", NoticeName(unit).c_str());
}

void SerpentManager::RemoveBoundUnit(Unit* unit) { Note(sNoticeSerpent, "RemoveBoundUnit %s", NoticeName(unit).c_str()); }
std::string SerpentManager::TakeNotices() { return Take(sNoticeSerpent); }
