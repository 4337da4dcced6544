// The harness's horse actions:
//   order_mount PLAYER UNIT HORSE   the player's unit in the slot mounts the
//                                   horse in the other slot
//   order_dismount PLAYER UNIT      the player's riding unit gets off
//   order_catch PLAYER UNIT HORSE   the player's peasant catches the horse
//   horse_setting SETTING           the wild animals placed again under the
//                                   horse setting 0..3 (at the game's start)
// A unit of another player, an empty slot or a horse that is no horse is
// reported on standard error and ignored, as a command that fails its
// checks would be.
#include <cmath>
#include <cstdio>
#include <vector>

#include "Game/GameSetup.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/HorseSpawner.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

bool HorseSlotsAreWhole(const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i) {
        const float high = i == 0 ? 9.0f : static_cast<float>(UNIT_POOL_CAPACITY - 1);
        if (!HeadlessIsWhole(v[i], 0.0f, high))
            return false;
    }
    return true;
}

bool HorseCheckPlayer(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

bool HorseSettingIsValid(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[0], 0.0f, 3.0f);
}

// The player's living unit in the slot; null (reported) otherwise.
Unit* OwnUnit(const std::vector<float>& v, uint32_t line, const char* action)
{
    Unit* u = HeadlessUnitInSlot(v[1]);
    if (u == nullptr || u->m_Owner != static_cast<int32_t>(v[0]) || u->IsDead()) {
        std::fprintf(stderr, "records line %u: %s: slot %d holds no living unit of player %d\n", line, action,
                     static_cast<int>(v[1]), static_cast<int>(v[0]));
        return nullptr;
    }
    return u;
}

Unit* HorseIn(const std::vector<float>& v, uint32_t line, const char* action)
{
    Unit* horse = HeadlessUnitInSlot(v[2]);
    if (horse == nullptr || (horse->m_Kind != KIND_WARHORSE && horse->m_Kind != KIND_WILD_HORSE)) {
        std::fprintf(stderr, "records line %u: %s: slot %d holds no horse\n", line, action, static_cast<int>(v[2]));
        return nullptr;
    }
    return horse;
}

void ApplyOrderMount(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Unit* u = OwnUnit(v, line, "order_mount");
    Unit* horse = u != nullptr ? HorseIn(v, line, "order_mount") : nullptr;
    if (horse == nullptr)
        return;
    Order mount;
    mount.m_Kind = ORDER_MOUNT;
    mount.m_Priority = 1;
    mount.m_bDirect = 1;
    mount.SetInt(20, horse->GetHandle());
    u->AddOrder(mount);
}

void ApplyOrderDismount(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Unit* u = OwnUnit(v, line, "order_dismount");
    if (u == nullptr)
        return;
    if (u->m_pMount == nullptr && u->m_pClaimedHorse == nullptr) {
        std::fprintf(stderr, "records line %u: order_dismount: unit %d has no horse\n", line, static_cast<int>(v[1]));
        return;
    }
    Order off;
    off.m_Kind = ORDER_DISMOUNT;
    off.m_Priority = 1;
    off.m_bDirect = 1;
    u->AddOrder(off);
}

void ApplyOrderCatch(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    Unit* u = OwnUnit(v, line, "order_catch");
    Unit* horse = u != nullptr ? HorseIn(v, line, "order_catch") : nullptr;
    if (horse == nullptr)
        return;
    Order catchIt;
    catchIt.m_Kind = ORDER_CATCH_HORSE;
    catchIt.m_Priority = 1;
    catchIt.m_bDirect = 1;
    catchIt.SetInt(20, horse->GetHandle());
    catchIt.SetInt(24, 0xFFFF);
    catchIt.SetInt(28, 12);
    u->m_TargetIsWildHorse = horse->m_Kind == KIND_WILD_HORSE ? 1 : 0;
    u->AddOrder(catchIt);
}

void ApplyHorseSetting(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    std::vector<Unit*> wild;
    uint32_t cursor = 0;
    while (Unit* u = UnitManager::NextUnit(&cursor))
        if (u->m_Owner == UNIT_NEUTRAL_OWNER && (u->IsHorseKind() || u->IsMountedType() || u->m_IsAmbient))
            wild.push_back(u);
    for (Unit* u : wild)
        UnitManager::DestroyUnit(u);
    gGameSetup.m_OptionCE = static_cast<uint16_t>(v[0]);
    HorseSpawner::Populate();
}

const HeadlessActionSpec kHorseActions[] = {
    {"order_mount", 3, 3, "takes a player and two unit slots", HorseSlotsAreWhole, HorseCheckPlayer, ApplyOrderMount},
    {"order_dismount", 2, 2, "takes a player and a unit slot", HorseSlotsAreWhole, HorseCheckPlayer,
     ApplyOrderDismount},
    {"order_catch", 3, 3, "takes a player and two unit slots", HorseSlotsAreWhole, HorseCheckPlayer, ApplyOrderCatch},
    {"horse_setting", 1, 1, "takes a horse setting 0..3", HorseSettingIsValid, nullptr, ApplyHorseSetting},
};

}  // namespace

extern const HeadlessActionTable gHeadlessHorseActions = {kHorseActions,
                                                          sizeof kHorseActions / sizeof kHorseActions[0]};
