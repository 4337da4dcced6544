// The static map object as the shell's look-ups read it so far: a game object
// of the static-object pool with its hit points (16.16) and an
// indestructible mark. The pool is served by the StandIns library until the
// static objects are built.
#pragma once

#include <cstdint>

#include "World/GameObject.h"

class StaticObject : public GameObject
{
public:
    // 1 when the hit points are no longer above 0, unless indestructible.
    int32_t IsDestroyed() const { return (!m_Indestructible && m_HitPoints <= 0) ? 1 : 0; }

    int32_t m_HitPoints = 0;  // 16.16
    bool m_Indestructible = false;
};

constexpr uint32_t STATIC_OBJECT_POOL_CAPACITY = 4000;

// The pooled static object at the index; null past the pool.
StaticObject* GetPooledStaticObject(uint32_t index);
// How many pool slots the level uses (the look-up's second bound).
uint32_t GetStaticObjectCount();
void SetStaticObjectCount(uint32_t count);
// Every pooled object back to its built state; the count becomes the capacity.
void ResetStaticObjectPool();
