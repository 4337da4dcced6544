// BuildingFootprint: the ground rectangle of a building after its rotation,
// kept by every building and recomputed whenever the building turns.
//
// Corners: 1 = (x0, y1), 2 = (x1, y1), 3 = (x0, y0), 4 = (x1, y0) of the
// unrotated rectangle, each transformed by the building's matrix with z set to
// 0. Edge u runs from corner 1 to corner 2, edge v from corner 1 to corner 3,
// both as unit vectors with their lengths beside them.
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

struct Z_Matrix;

class BuildingFootprint
{
public:
    BuildingFootprint() = default;
    virtual ~BuildingFootprint() = default;

    // The rectangle x0..x1, y0..y1 (building space) placed by the matrix.
    void Set(float x0, float y0, float x1, float y1, const Z_Matrix& matrix);
    // The point of the rectangle's outline nearest to p in x and y (z of the
    // corners, that is 0); inside is 1 when p lies within the rectangle.
    void ClosestPoint(const Z_Vector& p, Z_Vector* out, int32_t* inside) const;

    Z_Vector m_Corner1, m_Corner2, m_Corner3, m_Corner4;
    Z_Vector m_EdgeU, m_EdgeV;
    float m_LengthU = 0.0f, m_LengthV = 0.0f;
    float m_Diagonal = 0.0f;
};
