// Path: a planned route over the level for one pathing category, as a list
// of points from the start to the goal.
#pragma once

#include <cstdint>
#include <vector>

#include "z_standard/Z_Vector.h"

class Path
{
public:
    // Plans a path from one point to another; null when none exists.
    static Path* Create(int32_t category, const Z_Vector& from, const Z_Vector& to);
    static void Release(Path* path);

    uint32_t GetPointCount() const { return static_cast<uint32_t>(m_Points.size()); }
    const Z_Vector& GetPoint(uint32_t i) const { return m_Points[i]; }

    std::vector<Z_Vector> m_Points;
};
