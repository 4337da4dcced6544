// PlacementGrid: a player's view of where a building may stand, used by the
// starting-town placement and the computer players to find free ground.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class PlacementGrid
{
public:
    // A free spot for a footprint of the half extents within the radius of
    // the centre, at most `tries` candidates; 1 and the spot when found.
    int32_t FindFreeSpot(const Z_Vector& centre, float radius, const Z_Vector& halfExtents, uint32_t tries,
                         Z_Vector* out) const;
};
