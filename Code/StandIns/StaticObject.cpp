// Stand-in for the static-object pool of the world.
#include "World/StaticObject.h"

namespace {

// The pool is built on the first call and the same array is returned from then on, so pointers
// into it stay usable across resets.
StaticObject* Objects()
{
    static StaticObject* objects = [] {
        StaticObject* pool = new StaticObject[STATIC_OBJECT_POOL_CAPACITY];
        for (uint32_t i = 0; i < STATIC_OBJECT_POOL_CAPACITY; ++i)
            pool[i].SetHandle(i, OBJECT_CLASS_STATIC_OBJECT);
        return pool;
    }();
    return objects;
}

uint32_t sCount = STATIC_OBJECT_POOL_CAPACITY;

}  // namespace

StaticObject* GetPooledStaticObject(uint32_t index)
{
    // The bound is the capacity, not sCount, so slots beyond the current count can still be
    // reached.
    return index < STATIC_OBJECT_POOL_CAPACITY ? &Objects()[index] : nullptr;
}

uint32_t GetStaticObjectCount()
{
    return sCount;
}

void SetStaticObjectCount(uint32_t count)
{
    sCount = count < STATIC_OBJECT_POOL_CAPACITY ? count : STATIC_OBJECT_POOL_CAPACITY;
}

void ResetStaticObjectPool()
{
    StaticObject* objects = Objects();
    for (uint32_t i = 0; i < STATIC_OBJECT_POOL_CAPACITY; ++i) {
        objects[i].Release();
        // Set after Release so that slot i carries index i again, as it did when the pool was
        // built.
        objects[i].SetHandle(i, OBJECT_CLASS_STATIC_OBJECT);
        objects[i].m_HitPoints = 0;
        objects[i].m_Indestructible = false;
    }
    // A reset also undoes any smaller count set earlier.
    sCount = STATIC_OBJECT_POOL_CAPACITY;
}

// Every stand-in static object stands in the way.
int32_t StaticObject::IsObstacle() const
{
    return 1;
}
