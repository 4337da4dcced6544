// The harness's peasant actions:
//
//     order_gather PLAYER KIND SLOT...
//                        the player's peasants in those pool slots gather
//                        rice (KIND 0), water (1) or water the rice paddies
//                        (2), as a player's command gives them
//     order_build PLAYER KIND X Y SLOT...
//                        the player's peasants in those slots place a
//                        building of the kind centred on X Y (its footprint
//                        that of the kind, unturned) and build it
//
// Units of another player, units that are not peasants and empty slots are
// passed over.
#include "Tools/Headless/HeadlessPeasantActions.h"

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/Headless/HeadlessActions.h"
#include "Tools/Headless/HeadlessRecordChecks.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/PeasantManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

bool PeasantSlotsAreWhole(const std::vector<float>& v, size_t first)
{
    for (size_t i = first; i < v.size(); ++i)
        if (!HeadlessIsWhole(v[i], 0.0f, static_cast<float>(UNIT_POOL_CAPACITY - 1)))
            return false;
    return true;
}

bool CheckGatherArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[1], 0.0f, 2.0f) && PeasantSlotsAreWhole(v, 2);
}

bool CheckBuildArguments(const std::vector<float>& v)
{
    return HeadlessIsWhole(v[1], 0.0f, static_cast<float>(BUILDING_KIND_COUNT - 1)) && PeasantSlotsAreWhole(v, 4);
}

bool CheckGatherWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why);
}

bool CheckBuildWorld(const std::vector<float>& v, std::string* why)
{
    return HeadlessCheckPlayer(v[0], why) && HeadlessCheckPoint(v[2], v[3], why);
}

// The player's peasant in the slot, or null.
Unit* PeasantOf(int32_t player, float slot)
{
    Unit* u = HeadlessUnitInSlot(slot);
    return (u != nullptr && u->m_Owner == player && IsPeasantKind(u->m_Kind) && !u->IsDead()) ? u : nullptr;
}

void ApplyGather(HeadlessGame&, const std::vector<float>& v, uint32_t)
{
    const int32_t player = static_cast<int32_t>(v[0]);
    static const int32_t kKinds[3] = {ORDER_GATHER_RICE, ORDER_GATHER_WATER, ORDER_WATER_RICE};
    static const int32_t kStartModes[3] = {0, 5, 40};
    const int32_t which = static_cast<int32_t>(v[1]);
    for (size_t i = 2; i < v.size(); ++i)
        if (Unit* u = PeasantOf(player, v[i])) {
            Order o;
            o.m_Kind = kKinds[which];
            o.m_Priority = 1;
            o.m_bDirect = 1;
            o.SetInt(20, 0xFFFF);
            o.SetInt(24, 0xFFFF);
            o.SetInt(28, kStartModes[which]);
            u->AddOrder(o);
        }
}

void ApplyBuild(HeadlessGame&, const std::vector<float>& v, uint32_t line)
{
    const int32_t player = static_cast<int32_t>(v[0]), kind = static_cast<int32_t>(v[1]);
    if (!BuildingManager::IsKindOfPlayersClan(player, kind)) {
        std::fprintf(stderr, "records line %u: player %d cannot build kind %d; ignored\n", line, player, kind);
        return;
    }
    float hx = 1.5f, hy = 1.5f;
    HeadlessBuildingHalfExtents(kind, &hx, &hy);
    const float z = gLevel.GetTerrain() != nullptr ? gLevel.GetTerrain()->GetHeight(v[2], v[3]) : 0.0f;
    for (size_t i = 4; i < v.size(); ++i)
        if (Unit* u = PeasantOf(player, v[i]))
            u->AddOrder(MakePlaceBuildingOrder(kind, v[2] - hx, v[3] - hy, v[2] + hx, v[3] + hy, z, Z_Quaternion()));
}

const HeadlessActionSpec kPeasantActions[] = {
    {"order_gather", 3, HEADLESS_ANY_ARGUMENT_COUNT,
     "takes a player, 0 (rice), 1 (water) or 2 (watering) and peasant slots", CheckGatherArguments, CheckGatherWorld,
     ApplyGather},
    {"order_build", 5, HEADLESS_ANY_ARGUMENT_COUNT, "takes a player, a building kind 0..83, x, y and peasant slots",
     CheckBuildArguments, CheckBuildWorld, ApplyBuild},
};

}  // namespace

const HeadlessActionTable gHeadlessPeasantActions = {kPeasantActions,
                                                     sizeof kPeasantActions / sizeof kPeasantActions[0]};

void HeadlessBuildingHalfExtents(int32_t kind, float* hx, float* hy)
{
    // A building of the kind, made and given back at once, shows its
    // footprint.
    Building* b = BuildingManager::CreateBuilding(kind, NEUTRAL_PLAYER, -1, 0);
    if (b == nullptr)
        return;
    BuildingManager::PlaceBuilding(b, Z_Vector(0, 0, 0), 0.0f);
    if (b->m_FootprintHalfExtents.x > 0.0f && b->m_FootprintHalfExtents.y > 0.0f) {
        *hx = b->m_FootprintHalfExtents.x;
        *hy = b->m_FootprintHalfExtents.y;
    }
    BuildingManager::DestroyBuilding(b);
}

uint32_t HeadlessPeasantChecksum()
{
    uint32_t words[1 + 4 * PEASANT_MANAGER_PLAYERS] = {PeasantManager::LogSyncData(0)};
    for (int32_t p = 0; p < static_cast<int32_t>(PEASANT_MANAGER_PLAYERS); ++p)
        if (const Player* player = PlayerManager::GetPlayer(p)) {
            words[1 + 4 * p] = player->GetRice();
            words[2 + 4 * p] = player->GetWater();
            words[3 + 4 * p] = player->GetRiceLimit();
            words[4 + 4 * p] = player->GetWaterLimit();
        }
    return ComputeSyncChecksum(words, sizeof words, 0);
}
