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
