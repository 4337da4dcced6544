// A game object that sees: what the fog of war needs of it, a sight radius
// and the point it sees from.
#pragma once

#include "World/GameObject.h"

class SightedObject : public GameObject
{
public:
    SightedObject();

    // Slot 6: the factor the fog of war squares and applies to the squared
    // sight radius on sight-blocking ground; 1 for the sighted root.
    virtual float GetSightScale();

    // The radius in world units, and in fog cells trunc((radius + 1) / 2),
    // at least 1.
    void SetSightRadius(float radius);
    // Radius and cells 0.
    void ClearSight();
    // Copies the position into the sight position unless m_SightHeld is set.
    // Subclasses call it whenever their position changes.
    void SnapshotSightPosition();

    int32_t m_SightHeld;    // non-zero: SnapshotSightPosition leaves the point
    int32_t m_SightCached;  // non-zero: the sight lives in the owner's cached map
    float m_SightRadius;
    int32_t m_SightCells;
    Z_Vector m_SightPosition;
};
