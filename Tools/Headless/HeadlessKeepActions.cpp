// The keep's and the crypt's actions of the records file:
//   call_hero PLAYER KIND   the player's keep calls the hero of the kind
//                           (85..115), as a computer player or a script does;
//   train_keep_unit PLAYER  the keep trains one of its own units;
//   summon PLAYER KIND      the player's crypt summons its unit of kind 0..2;
//   set_clan PLAYER CLAN    the player plays clan 0, 2, 3 or 5 from now on
//                           (so that it may build that clan's buildings);
//   give PLAYER RICE WATER POINTS
//                           the player receives rice and water (up to its
//                           limits) and as many Yin and Yang points.
// A call the manager refuses (no keep, the price, a live hero of the kind)
// is reported on standard error and changes nothing.
#include <cstdio>

#include "UnitsAndBuildings/CrypManager.h"
#include "UnitsAndBuildings/KeepManager.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"

namespace {

bool KeepActionPlayer(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 9.0f);
}

bool CallHeroArguments(const std::vector<float>& v)
{
    return KeepActionPlayer(v) && HeadlessIsWhole(v[1], 85.0f, 115.0f);
}

bool SummonArguments(const std::vector<float>& v)
{
    return KeepActionPlayer(v) && HeadlessIsWhole(v[1], 0.0f, 2.0f);
}

bool SetClanArguments(const std::vector<float>& v)
{
    return KeepActionPlayer(v) && (v[1] == 0.0f || v[1] == 2.0f || v[1] == 3.0f || v[1] == 5.0f);
}

bool KeepActionPlayerExists(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

void CallHero(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]), kind = static_cast<int32_t>(v[1]);
    if (!KeepManager::StartHero(player, kind, KeepManager::GetKeep(player)))
        std::fprintf(stderr, "records line %u: player %d's keep did not call hero %d\n", line, player, kind);
}

void TrainKeepUnit(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    const int32_t before = KeepManager::GetKeepUnitCount(player);
    if (!KeepManager::TrainKeepUnit(player) || KeepManager::GetKeepUnitCount(player) == before)
        std::fprintf(stderr, "records line %u: player %d's keep trained no unit\n", line, player);
}

void Summon(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]), kind = static_cast<int32_t>(v[1]);
    CrypManager::Summon(player, kind);
    if (!CrypManager::HasLiveUnit(player, kind))
        std::fprintf(stderr, "records line %u: player %d's crypt summoned nothing of kind %d\n", line, player, kind);
}

void SetClan(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    if (Player* p = PlayerManager::GetPlayer(static_cast<int32_t>(v[0])))
        p->SetClan(static_cast<int32_t>(v[1]));
}

bool GiveArguments(const std::vector<float>& v)
{
    return KeepActionPlayer(v) && HeadlessIsWhole(v[1], 0.0f, 100000.0f) && HeadlessIsWhole(v[2], 0.0f, 100000.0f) &&
           HeadlessIsWhole(v[3], 0.0f, 1000.0f);
}

void Give(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    Player* p = PlayerManager::GetPlayer(static_cast<int32_t>(v[0]));
    if (p == nullptr)
        return;
    p->AddRice(static_cast<uint32_t>(v[1]), 0);
    p->AddWater(static_cast<uint32_t>(v[2]), 0);
    p->AddToYinPoints(static_cast<uint32_t>(v[3]));
    p->AddToYangPoints(static_cast<uint32_t>(v[3]));
}

const HeadlessActionSpec kKeepActions[] = {
    {"call_hero", 2, 2, "takes a player 0..9 and a hero kind 85..115", CallHeroArguments, KeepActionPlayerExists,
     CallHero},
    {"train_keep_unit", 1, 1, "takes a player 0..9", KeepActionPlayer, KeepActionPlayerExists, TrainKeepUnit},
    {"summon", 2, 2, "takes a player 0..9 and a summon kind 0..2", SummonArguments, KeepActionPlayerExists, Summon},
    {"set_clan", 2, 2, "takes a player 0..9 and a clan 0, 2, 3 or 5", SetClanArguments, KeepActionPlayerExists,
     SetClan},
    {"give", 4, 4, "takes a player 0..9, rice and water 0..100000 and points 0..1000", GiveArguments,
     KeepActionPlayerExists, Give},
};

}  // namespace

extern const HeadlessActionTable kHeadlessKeepActions = {kKeepActions, sizeof kKeepActions / sizeof kKeepActions[0]};
