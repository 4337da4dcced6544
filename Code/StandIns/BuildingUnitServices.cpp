// Stand-in for what buildings do for units until buildings exist: a box
// footprint turned by the building's rotation, a fire value, two model
// points (a well's draw point beside it, the door in front), one visitor at
// a time, stabled horses let out at the door as wild horses, and the unit
// manning a watchtower.
#include <cmath>

#include "Buildings/Building.h"
#include "Buildings/BuildingManager.h"
#include "Units/PeasantManager.h"
#include "Units/Unit.h"
#include "Units/UnitManager.h"

namespace {

bool IsKindOfFour(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
{
    return kind == a || kind == b || kind == c || kind == d;
}

// A point of the building's own frame (x right, y forward) in the world.
void BuildingPointToWorld(const Building* b, float lx, float ly, float* x, float* y)
{
    const float c = std::cos(b->m_Rotation), s = std::sin(b->m_Rotation);
    *x = b->m_Position.x + lx * c - ly * s;
    *y = b->m_Position.y + lx * s + ly * c;
}

}  // namespace

int32_t Building::IsWell() const { return IsKindOfFour(m_Kind, 14, 40, 54, 67) ? 1 : 0; }
int32_t Building::IsStable() const { return IsKindOfFour(m_Kind, 10, 35, 49, 68) ? 1 : 0; }

void Building::ReduceFire(float amount)
{
    m_Fire -= amount;
    if (m_Fire < 0.0f)
        m_Fire = 0.0f;
}

void Building::GetNearestPoint(const Z_Vector& from, Z_Vector& out) const
{
    // Into the building's frame, clamped to the footprint box, and back.
    const float c = std::cos(m_Rotation), s = std::sin(m_Rotation);
    const float dx = from.x - m_Position.x, dy = from.y - m_Position.y;
    float lx = dx * c + dy * s, ly = -dx * s + dy * c;
    const float hx = m_FootprintHalfExtents.x, hy = m_FootprintHalfExtents.y;
    lx = lx < -hx ? -hx : (lx > hx ? hx : lx);
    ly = ly < -hy ? -hy : (ly > hy ? hy : ly);
    BuildingPointToWorld(this, lx, ly, &out.x, &out.y);
    out.z = m_Position.z;
}

int32_t Building::GetHardpointXY(int32_t bit, float* x, float* y) const
{
    if (bit == 15) {
        BuildingPointToWorld(this, 0.0f, -(m_FootprintHalfExtents.y + 1.0f), x, y);
        return 1;
    }
    if (bit == 2 && IsWell()) {
        BuildingPointToWorld(this, m_FootprintHalfExtents.x + 0.5f, 0.0f, x, y);
        return 1;
    }
    return 0;
}

int32_t Building::SetTrainee(Unit* unit, int32_t)
{
    if (m_pVisitor != nullptr && m_pVisitor != unit)
        return 0;
    m_pVisitor = unit;
    return 1;
}

int32_t Building::AcceptsVisitor(const Unit* unit) const
{
    return (m_pVisitor == nullptr || m_pVisitor == unit) ? 1 : 0;
}

Unit* Building::ReleaseStableHorse()
{
    if (m_Stabled == 0 || IsDestroyed())
        return nullptr;
    float x = 0.0f, y = 0.0f;
    GetHardpointXY(15, &x, &y);
    Unit* horse = UnitManager::CreateUnit(KIND_WILD_HORSE, m_Owner, Z_Vector(x, y, 0.0f), m_Rotation);
    if (horse != nullptr)
        --m_Stabled;
    return horse;
}

// The unit goes on with the orders it has.
void Building::ChooseUnitAction(Unit*) {}

int32_t Building::HasArcherGarrison() const
{
    const Unit* g = m_pGarrison;
    if (g == nullptr)
        return 0;
    const int32_t kind = g->GetCurrentOrderKind();
    return (kind == ORDER_ATTACK || kind == ORDER_CAST_SPELL || kind == ORDER_STAY_IN_BUILDING || g->m_RangedEngaged)
               ? 1
               : 0;
}

Building* GetBuildingFromHandle(uint16_t handle, int32_t allowStale)
{
    Building* b = BuildingManager::GetBuilding(HandleToIndex(handle));
    if (b == nullptr || b->IsDead())
        return nullptr;
    if (!allowStale && b->GetHandle() != handle)
        return nullptr;
    return b;
}

// The peasants' searches over buildings until the peasant manager exists:
// wells only (no natural water sources), reachability not tested.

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
