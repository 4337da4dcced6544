/*
 * Builds each pool at full capacity on first use and does not resize it, so pointers handed out
 * stay valid. A reset overwrites objects in place, so a held pointer then sees an empty object.
 */
#include "StandIns/GameObjects.h"

namespace {

std::vector<Unit>& Units()
{
    static std::vector<Unit> units(UNIT_POOL_CAPACITY);
    return units;
}

std::vector<StaticObject>& StaticObjects()
{
    static std::vector<StaticObject> objects(STATIC_OBJECT_POOL_CAPACITY);
    return objects;
}

}  // namespace

Unit* GetPooledUnit(uint32_t index)
{
    return index < UNIT_POOL_CAPACITY ? &Units()[index] : nullptr;
}

StaticObject* GetPooledStaticObject(uint32_t index)
{
    return index < STATIC_OBJECT_POOL_CAPACITY ? &StaticObjects()[index] : nullptr;
}

void ResetObjectPools()
{
    for (Unit& u : Units())
        u = Unit();
    for (StaticObject& s : StaticObjects())
        s = StaticObject();
}
