// The computer players' war actions of the records file:
//   ai_fight_here PLAYER X Y   an ally's fight-here marker at the world point
//                              reaches computer player PLAYER: its launched
//                              war parties regroup into an all-out attack on
//                              the marked region, with every free soldier.
//   ai_war_report PLAYER       prints on standard error the player's war
//                              parties, one line:
//   "ai war: player P enemy E front R launches L attacks A all-out F parties active N launched M members K"
//   then one line per active party:
//   "ai war party: player P id I mission M state S members K launched F staging R waits E,E..."
//   (waits: the unit-and-gear entries its requests still wait for, - none)
#include <cstdio>
#include <string>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIWarParty.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"

namespace {

bool WarPlayerArgument(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 8.0f);
}

bool WarComputerExists(const std::vector<float>& v, std::string* why)
{
    if (!HeadlessCheckPlayer(v[0], why))
        return false;
    // The computer players are made at the start; an action runs later, so
    // a missing one is found when the record acts.
    return true;
}

bool FightHereWorld(const std::vector<float>& v, std::string* why)
{
    return WarComputerExists(v, why) && HeadlessCheckPoint(v[1], v[2], why);
}

AI* ComputerOf(const std::vector<float>& v, uint32_t line, const char* action)
{
    AI* ai = AIManager::GetAI(static_cast<int32_t>(v[0]));
    if (ai == nullptr)
        std::fprintf(stderr, "records line %u: %s: player %d is no computer player\n", line, action,
                     static_cast<int32_t>(v[0]));
    return ai;
}

void FightHere(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    if (AI* ai = ComputerOf(v, line, "ai_fight_here"))
        ai->OnFightHere(Z_Vector(v[1], v[2], 0.0f));
}

void WarReport(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    AI* ai = ComputerOf(v, line, "ai_war_report");
    if (ai == nullptr)
        return;
    uint32_t active = 0, launched = 0, members = 0;
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty* p = ai->GetWarParty(i);
        active += p->IsActive() ? 1u : 0u;
        launched += p->IsLaunched() ? 1u : 0u;
        members += p->CountLiveMembers();
    }
    std::fprintf(stderr,
                 "ai war: player %d enemy %d front %u launches %u attacks %u all-out %d parties active %u launched %u "
                 "members %u\n",
                 ai->GetPlayer(), ai->GetEnemyPlayer(), ai->GetFrontRegion(), ai->GetLaunchCount(), ai->m_AttackCounter,
                 ai->m_AllOut, active, launched, members);
    for (int32_t i = 0; i < AI_WAR_PARTY_COUNT; ++i) {
        const AIWarParty* p = ai->GetWarParty(i);
        if (!p->IsActive())
            continue;
        std::string pending;
        for (const AIWarPartySlot& slot : p->m_Slots)
            if (slot.IsPending())
                pending += (pending.empty() ? "" : ",") + std::to_string(slot.m_Entry);
        std::fprintf(stderr,
                     "ai war party: player %d id %d mission %d state %d members %u launched %d staging %d waits %s\n",
                     ai->GetPlayer(), p->m_Id, p->m_Mission, p->m_State, p->CountLiveMembers(), p->m_Launched,
                     p->m_Staging, pending.empty() ? "-" : pending.c_str());
    }
}

const HeadlessActionSpec kAIWarActions[] = {
    {"ai_fight_here", 3, 3, "takes a computer player 0..8 and a world point", WarPlayerArgument, FightHereWorld,
     FightHere},
    {"ai_war_report", 1, 1, "takes a computer player 0..8", WarPlayerArgument, WarComputerExists, WarReport},
};

}  // namespace

extern const HeadlessActionTable gHeadlessAIWarActions = {kAIWarActions,
                                                          sizeof kAIWarActions / sizeof kAIWarActions[0]};
