// The computer players' war-party mission actions of the records file:
//   ai_mission PLAYER MISSION SUBMISSION X Y
//       the player's computer player takes a free war party, gives it every
//       living unit of the player that is no peasant, no horse and in no war
//       party, and sends it out at once on the mission (0..11) with the
//       sub-mission (-1 none), the region at (X, Y) as its staging and
//       target region (HomeDefence: the home region as second region)
//   ai_mission_army PLAYER KIND COUNT
//       COUNT units of the kind for the player, each on the free spot nearest
//       the player's start position (whichever start the level gave it)
//   ai_mission_remove_kind KIND
//       every living unit of the kind leaves the game at once (a skirmish's
//       starting units of a kind that cannot walk or strike would keep every
//       war party waiting for them)
//   ai_mission_units PLAYER
//       prints on standard error each live unit of the player: its kind,
//       position, health, current order and its war party's mission and state
//   ai_mission_report
//       prints on standard error how often each mission reached its fight or
//       hold state, the longest time a party spent in one other state and how
//       many parties spent more than ten game minutes so:
//   "ai missions: Ambush N HighGround N ... Patrol N; longest stall S s; stalled parties P"
#include <cstdio>
#include <string>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIMission.h"
#include "AI/AIMissionRoutes.h"
#include "AI/AIWarParty.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

bool AIMissionArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 8.0f) && HeadlessIsWhole(v[1], 0.0f, 11.0f) &&
           HeadlessIsWhole(v[2], -1.0f, 11.0f);
}

bool AIMissionWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[3], v[4], why);
}

void AIMissionStart(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    const int32_t mission = static_cast<int32_t>(v[1]);
    const int32_t sub = static_cast<int32_t>(v[2]);
    AI* ai = AIManager::GetAI(player);
    if (ai == nullptr) {
        std::fprintf(stderr, "otheadless: line %u: player %d is no computer player\n", line, player);
        return;
    }
    const int32_t id = ai->TakeFreeWarParty();
    AIWarParty* party = id >= 0 ? ai->GetWarParty(id) : nullptr;
    if (party == nullptr) {
        std::fprintf(stderr, "otheadless: line %u: player %d has no free war party\n", line, player);
        return;
    }
    const int32_t region = static_cast<int32_t>(AIMissionRoutes::RegionAt(Z_Vector(v[3], v[4], 0.0f)));
    const int32_t second =
        mission == AI_MISSION_HOME_DEFENCE ? static_cast<int32_t>(ai->GetHomeRegion()) : AI_WAR_PARTY_NO_REGION;
    const AIMission* subMission = AIMission::Get(sub);
    const int32_t subState = subMission != nullptr ? subMission->GetFirstState() : -1;
    party->SetMission(mission, AIMission::Get(mission)->GetFirstState(), sub, subState, region, second, region);
    for (Unit* u : HeadlessPlayerUnits(player))
        if (!u->IsDead() && !IsPeasantKind(u->GetKindId()) && !u->IsHorseKind() && u->m_WarParty < 0)
            party->AddMember(u, mission);
    party->AssignRoles(party->m_Mission, party->m_State, party->m_SubMission, party->m_SubState, party->m_Target,
                       party->m_Second, party->m_Staging);
    party->m_Launched = 1;
    party->PickLeader();
}

bool AIMissionArmyArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 8.0f) && HeadlessIsWhole(v[1], 0.0f, 1000.0f) &&
           HeadlessIsWhole(v[2], 1.0f, 100.0f);
}

bool AIMissionArmyWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why) && HeadlessCheckUnitKind(v[1], why);
}

void AIMissionArmy(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    const Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(v[2]); ++i) {
        Z_Vector spot = p->m_StartPosition;
        if (!FindFreeSpot(p->m_StartPosition, 1.0f, &spot, nullptr, 30.0f, nullptr, 0, 0))
            spot = p->m_StartPosition;
        UnitManager::CreateUnit(static_cast<int32_t>(v[1]), player, Z_Vector(spot.x, spot.y, 0.0f), 0.0f);
    }
}

bool AIMissionKindArgument(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 1000.0f);
}

bool AIMissionKindWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckUnitKind(v[0], why);
}

void AIMissionRemoveKind(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t kind = static_cast<int32_t>(v[0]);
    for (int32_t player = 0; player <= 9; ++player)
        for (Unit* u : HeadlessPlayerUnits(player))
            if (u->GetKindId() == kind && !u->IsDead())
                u->Kill();
}

void AIMissionReport(HeadlessGame&, const std::vector<float>&, uint32_t)
{
    int32_t stallMission = -1;
    const int32_t stallState = AIMission::GetLongestStallState(&stallMission);
    std::string line = "ai missions:";
    for (int32_t m = 0; m < AI_MISSION_KIND_COUNT; ++m)
        line +=
            std::string(" ") + AIMission::Get(m)->GetName() + " " + std::to_string(AIMission::GetFightOrHoldCount(m));
    std::fprintf(stderr, "%s; longest stall %u s (mission %d state %d); stalled parties %u\n", line.c_str(),
                 AIMission::GetLongestStall() / 1000, stallMission, stallState, AIMission::CountStalledParties(600000));
}

bool AIMissionPlayerArgument(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 8.0f);
}

bool AIMissionPlayerWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

void AIMissionUnits(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    AI* ai = AIManager::GetAI(player);
    for (Unit* u : HeadlessPlayerUnits(player)) {
        if (u->IsDead())
            continue;
        const AIWarParty* party = ai != nullptr && u->m_WarParty >= 0 ? ai->GetWarParty(u->m_WarParty) : nullptr;
        std::fprintf(
            stderr, "line %u: player %d kind %d at %.1f %.1f health %d order %d party %d mission %d state %d\n", line,
            player, u->GetKindId(), u->m_Position.x, u->m_Position.y, u->GetHealth() >> 16, u->GetCurrentOrderKind(),
            u->m_WarParty, party != nullptr ? party->m_Mission : -1, party != nullptr ? party->m_State : -1);
    }
}

const HeadlessActionSpec kAIMissionActions[] = {
    {"ai_mission", 5, 5, "takes a player 0..8, a mission 0..11, a sub-mission -1..11 and a point", AIMissionArguments,
     AIMissionWorld, AIMissionStart},
    {"ai_mission_army", 3, 3, "takes a player 0..8, a unit kind and a count 1..100", AIMissionArmyArguments,
     AIMissionArmyWorld, AIMissionArmy},
    {"ai_mission_remove_kind", 1, 1, "takes a unit kind", AIMissionKindArgument, AIMissionKindWorld,
     AIMissionRemoveKind},
    {"ai_mission_report", 0, 0, "takes nothing", nullptr, nullptr, AIMissionReport},
    {"ai_mission_units", 1, 1, "takes a player 0..8", AIMissionPlayerArgument, AIMissionPlayerWorld, AIMissionUnits},
};

}  // namespace

extern const HeadlessActionTable gHeadlessAIMissionActions = {kAIMissionActions,
                                                              sizeof kAIMissionActions / sizeof kAIMissionActions[0]};
