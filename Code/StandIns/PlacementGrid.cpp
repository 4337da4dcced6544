// The placement grid: a spot is free when the footprint lies on the map and
// overlaps no building.
#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "World/Level.h"
#include "World/PlacementGrid.h"

namespace {
// Tests the footprint's edges against the map, then against the buildings. Without a terrain the
// map test is skipped.
bool FootprintIsFree(float x, float y, const Z_Vector& half)
{
    if (const Terrain* t = gLevel.GetTerrain()) {
        if (x - half.x < 0.0f || y - half.y < 0.0f || x + half.x > static_cast<float>(t->GetWorldWidth()) ||
            y + half.y > static_cast<float>(t->GetWorldHeight()))
            return false;
    }
    // Player -1 has a building list of its own here, walked before those of players 0 to 9.
    for (int32_t player = -1; player < 10; ++player) {
        const uint32_t n = BuildingManager::GetPlayerBuildingCount(player);
        for (uint32_t i = 0; i < n; ++i) {
            const Building* b = BuildingManager::GetPlayerBuilding(player, i);
            if (b == nullptr || !b->m_Placed)
                continue;  // not placed yet
            const float dx = b->m_Position.x - x, dy = b->m_Position.y - y;
            // Strict comparison, so footprints may touch: with half widths 2 and 3, a distance of
            // 5 is free on that axis and 4.5 is not. Both axes must overlap to block the spot.
            if ((dx < 0 ? -dx : dx) < half.x + b->m_FootprintHalfExtents.x &&
                (dy < 0 ? -dy : dy) < half.y + b->m_FootprintHalfExtents.y)
                return false;
        }
    }
    return true;
}
}  // namespace

// Searches square rings outwards from the centre in steps of one unit. A radius of 2.9 is cut to 2
// and gives at most 1 + 8 + 16 = 25 spots. On failure out is not written.
int32_t PlacementGrid::FindFreeSpot(const Z_Vector& centre, float radius, const Z_Vector& halfExtents,
                                    uint32_t tries, Z_Vector* out) const
{
    uint32_t tried = 0;
    const int32_t rings = static_cast<int32_t>(radius);
    for (int32_t r = 0; r <= rings; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                // Inner points belong to smaller rings and were tried there, so they do not use up
                // tries.
                if (dx != -r && dx != r && dy != -r && dy != r)
                    continue;
                if (tried++ >= tries)
                    return 0;
                const float x = centre.x + static_cast<float>(dx), y = centre.y + static_cast<float>(dy);
                if (FootprintIsFree(x, y, halfExtents)) {
                    out->Set(x, y, centre.z);
                    return 1;
                }
            }
        }
    }
    return 0;
}
