// Stand-in for the peasants' searches over buildings until the peasant
// manager exists.
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Units/PeasantManager.h"

// Wells only (no natural water sources), reachability not tested.

namespace {

template <class Accept>
Building* NearestBuildingOf(int32_t player, float x, float y, Accept accept)
{
    Building* best = nullptr;
    float bestD = 0.0f;
    const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
    for (uint32_t i = 0; i < n; ++i) {
        Building* b = BuildingManager::GetPlayerBuilding(player, i);
        if (b == nullptr || b->IsDead() || !accept(b))
            continue;
        const float dx = b->m_Position.x - x, dy = b->m_Position.y - y;
        const float d = dx * dx + dy * dy;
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
