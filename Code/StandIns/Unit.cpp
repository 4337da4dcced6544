// Stand-in for the unit pool of the units subsystem.
#include "Units/Unit.h"

namespace {

Unit* Units()
{
    static Unit* units = [] {
        Unit* pool = new Unit[UNIT_POOL_CAPACITY];
        for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i)
            pool[i].SetHandle(i, OBJECT_CLASS_UNIT);
        return pool;
    }();
    return units;
}

}  // namespace

Unit* GetPooledUnit(uint32_t index)
{
    return index < UNIT_POOL_CAPACITY ? &Units()[index] : nullptr;
}

void ResetUnitPool()
{
    Unit* units = Units();
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        units[i].Release();
        units[i].SetHandle(i, OBJECT_CLASS_UNIT);
        units[i].m_KindId = 0;
        units[i].m_Orders.clear();
    }
}

// The unit rules, until the unit statistics exist: every living unit takes
// orders, none pins its ground or sees over sight-blocking ground; the mounted
// kinds are those of the unit table's riders.
int32_t Unit::CanBeOrdered()
{
    return m_Dead ? 0 : 1;
}

int32_t Unit::HasPinningAbility()
{
    return 0;
}

int32_t Unit::IsMountedType() const
{
    const int32_t k = m_KindId;
    return (k == 55 || k == 56 || (k >= 58 && k <= 62) || k == 65 || (k >= 69 && k <= 77) || k == 80) ? 1 : 0;
}

int32_t Unit::IgnoresSightObstacles() const
{
    return 0;
}
