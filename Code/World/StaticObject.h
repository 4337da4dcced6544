// The static map object as the shell's look-ups read it so far: a game object
// of the static-object pool with its hit points (16.16) and an
// indestructible mark. The pool is served by the StandIns library until the
// static objects are built.
#pragma once

#include <cstdint>

#include "World/GameObject.h"
#include "z_standard/Z_BoundBox.h"

class Terrain;

class StaticObject : public GameObject
{
public:
    // 1 when the hit points are no longer above 0, unless indestructible.
    int32_t IsDestroyed() const { return (!m_Indestructible && m_HitPoints <= 0) ? 1 : 0; }

    // 1 when the object's model marks it as an obstacle: it then blocks
    // building placement, free spots, steering and peasants.
    int32_t IsObstacle() const;

    // The oriented obstacle box in world space (empty without a model).
    const Z_OrientedBox& GetObstacleBox() const { return m_ObstacleBox; }

    // Marks (set 1) or unmarks (set 0) the terrain vertices under the
    // obstacle box, only for kinds with remains and only when the box has
    // half-extents above 0 in x and y. With 2-unit cells and vertex (i, j)
    // at (2i, 2j): i0 is 0 for a box starting below 0, else the box's
    // minimum x halved and rounded up; i1 is the cell count across for a box
    // reaching past the world's width, else its maximum x halved and
    // truncated; j0 and j1 likewise in y. Rows j0 + 1 to j1 and columns i0
    // to i1 - 1 are changed.
    void MarkTerrain(Terrain& terrain, int32_t set) const;

    int32_t m_HitPoints = 0;  // 16.16
    bool m_Indestructible = false;
    bool m_HasRemains = false;  // the kind's remains flag
    Z_OrientedBox m_ObstacleBox;
};

constexpr uint32_t STATIC_OBJECT_POOL_CAPACITY = 4000;

// The pooled static object at the index; null past the pool.
StaticObject* GetPooledStaticObject(uint32_t index);
// How many pool slots the level uses (the look-up's second bound).
uint32_t GetStaticObjectCount();
void SetStaticObjectCount(uint32_t count);
// Every pooled object back to its built state; the count becomes the capacity.
void ResetStaticObjectPool();
