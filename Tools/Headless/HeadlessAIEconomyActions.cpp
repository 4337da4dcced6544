// The computer players' economy actions of the records file:
//   ai_economy_report PLAYER   prints on standard error what the player has
//                              built, trained and researched so far, one line:
//   "ai economy: player P clan C buildings B huts H wells W housing X towers T trained N
//    soldiers S techniques K peasants P kinds K,K*,... rice R/L water W/L units K:N,... tasks T:N,...
//    built B collected R"
// (its buildings; complete buildings of the clan's kinds; units trained in
// buildings; living units that are not peasants; techniques learned; living
// peasants; the kind of each of its buildings, * marking one being built;
// its stores and their limits; how many living units of each kind it has;
// how many of its peasants have each task; the buildings it has finished
// and the rice it has gathered since the game began, starting town included
// in the first).
//   ai_economy_shelter PLAYER  makes every building the player owns then
//                              indestructible, so a passive player stays in
//                              the game (a town keeps its player while it owns
//                              a building) however strong its enemy's army.
#include <cstdio>
#include <map>
#include <string>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitKindData.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

bool EconomyReportArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 9.0f);
}

bool EconomyReportPlayerExists(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

void EconomyReport(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    const Player* p = PlayerManager::GetPlayer(player);
    if (p == nullptr)
        return;
    const int32_t clan = p->GetClan();
    const PeasantClanKinds* kinds = GetPeasantClanKinds(clan);
    if (kinds == nullptr)
        return;
    const auto owned = [&](int32_t kind) { return BuildingManager::GetKindCount(player, kind); };
    uint32_t towers = 0;
    std::string list;
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(player); ++i) {
        const Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b == nullptr)
            continue;
        towers += b->IsWatchtower(1) ? 1u : 0u;
        list += (list.empty() ? "" : ",") + std::to_string(b->GetKind()) + (b->IsComplete() ? "" : "*");
    }
    uint32_t soldiers = 0, peasants = 0;
    std::map<int32_t, uint32_t> unitKinds;
    for (Unit* u : HeadlessPlayerUnits(player)) {
        if (u->IsDead())
            continue;
        (IsPeasantKind(u->GetKindId()) ? peasants : soldiers) += 1;
        ++unitKinds[u->GetKindId()];
    }
    std::string units, jobs;
    for (int32_t job : {0, 2, 3, 4, 5, 6, 7, 9})
        jobs += (jobs.empty() ? "" : ",") + std::to_string(job) + ":" +
                std::to_string(UnitManager::GetJobCount(player, job));
    for (const auto& [kind, count] : unitKinds)
        units += (units.empty() ? "" : ",") + std::to_string(kind) + ":" + std::to_string(count);
    uint32_t learned = 0;
    int32_t first = 0, last = -1;
    if (UnitKindData::GetTechniqueRange(clan, &first, &last))
        for (int32_t t = first; t <= last; ++t)
            learned += p->TestUnlockBit(static_cast<uint32_t>(t)) ? 1u : 0u;
    std::fprintf(
        stderr,
        "ai economy: player %d clan %d buildings %u huts %u wells %u housing %u towers %u trained %d soldiers %u "
        "techniques %u peasants %u kinds %s rice %u/%u water %u/%u units %s tasks %s built %d collected %d\n",
        player, clan, BuildingManager::GetPlayerBuildingCount(player), owned(kinds->hut), owned(kinds->well),
        owned(kinds->extraHousing), towers, PlayerManager::GetScore(player, SCORE_UNITS_TRAINED), soldiers, learned,
        peasants, list.empty() ? "-" : list.c_str(), p->GetRice(), p->GetRiceLimit(), p->GetWater(),
        p->GetWaterLimit(), units.empty() ? "-" : units.c_str(), jobs.c_str(),
        PlayerManager::GetScore(player, SCORE_BUILDINGS_BUILT), PlayerManager::GetScore(player, SCORE_RICE_COLLECTED));
}

void EconomyShelter(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    for (uint32_t i = 0; i < BuildingManager::GetPlayerBuildingCount(player); ++i)
        if (Building* b = BuildingManager::GetPlayerBuilding(player, i))
            b->SetInvincible(1);
}

const HeadlessActionSpec kAIEconomyActions[] = {
    {"ai_economy_report", 1, 1, "takes a player 0..9", EconomyReportArguments, EconomyReportPlayerExists,
     EconomyReport},
    {"ai_economy_shelter", 1, 1, "takes a player 0..9", EconomyReportArguments, EconomyReportPlayerExists,
     EconomyShelter},
};

}  // namespace

extern const HeadlessActionTable gHeadlessAIEconomyActions = {kAIEconomyActions,
                                                              sizeof kAIEconomyActions / sizeof kAIEconomyActions[0]};
