// Stand-in for the peasants' searches over buildings until the peasant
// manager exists.
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Units/PeasantManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"

// Wells only (no natural water sources), reachability not tested.

namespace {

// Scans the player's buildings in index order and keeps the closest living one that accept
// approves. Returns null when none qualifies, and there is no distance limit.
template <class Accept>
Building* NearestBuildingOf(int32_t player, float x, float y, Accept accept)
{
    Building* best = nullptr;
    float bestD = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        // The null and dead tests come first, so accept is only called on a living building.
        if (b == nullptr || b->IsDead() || !accept(b))
            continue;
        const float dx = b->m_Position.x - x, dy = b->m_Position.y - y;
        // Squared distance is enough for comparing and saves a square root: offsets 3 and 4 give
        // 25.
        const float d = dx * dx + dy * dy;
        // The null test lets the first candidate in whatever bestD holds. The strict comparison
        // keeps the earlier building on a tie.
        if (best == nullptr || d < bestD) {
            best = b;
            bestD = d;
        }
    }
    return best;
}

}  // namespace

GameObject* PeasantManager::FindNearestWellOrSource(int32_t player, float x, float y, int32_t)
{
    return NearestBuildingOf(player, x, y, [](Building* b) { return b->IsWell() && b->IsComplete(); });
}

Building* PeasantManager::FindNearestBurningBuilding(int32_t player, float x, float y, int32_t)
{
    return NearestBuildingOf(player, x, y, [](Building* b) { return b->GetFire() > 0.0f; });
}

Building* PeasantManager::FindNearestStable(int32_t player, float x, float y, int32_t)
{
    return NearestBuildingOf(player, x, y,
                             [](Building* b) { return b->IsStable() && b->IsComplete() && !b->IsStableFull(); });
}

// Horses: every unit of the manager in creation order, no index.
namespace {

// Searches a square of side 2 * halfSize centred on the point, then picks the closest unit by
// squared distance. Dead, claimed and paired units are skipped.
Unit* NearestFreeHorseOf(int32_t kind, float x, float y, float halfSize)
{
    Unit* best = nullptr;
    float bestD = 0.0f;
    uint32_t cursor = 0;
    // The cursor must start at 0 and is advanced by NextUnit; a null return ends the walk.
    while (Unit* u = UnitManager::NextUnit(&cursor)) {
        if (u->m_Kind != kind || u->IsDead() || u->m_pClaimingRider != nullptr || u->IsPaired())
            continue;
        const float dx = u->m_Position.x > x ? u->m_Position.x - x : x - u->m_Position.x;
        const float dy = u->m_Position.y > y ? u->m_Position.y - y : y - u->m_Position.y;
        // Each axis is tested alone, so corners count: with halfSize 10, offsets 9 and 9 pass
        // although the distance is about 12.7. An offset of exactly halfSize also passes.
        if (dx > halfSize || dy > halfSize)
            continue;
        const float d = dx * dx + dy * dy;
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

}  // namespace

Unit* PeasantManager::FindNearestUnit(float x, float y, float halfSize)
{
    return NearestFreeHorseOf(KIND_WILD_HORSE, x, y, halfSize);
}

Unit* PeasantManager::FindNearestFreeHorse(float x, float y, float halfSize)
{
    return NearestFreeHorseOf(KIND_WARHORSE, x, y, halfSize);
}
