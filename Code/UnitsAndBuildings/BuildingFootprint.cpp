/*
 * Places a building's rectangle on the ground and finds the point of its outline nearest to a
 * given point. Set has to run first, because ClosestPoint works from the corners, unit edges and
 * lengths it stores. The query measures p along both edges from corner 1, takes one candidate per
 * direction and keeps the nearer.
 */
#include "UnitsAndBuildings/BuildingFootprint.h"

#include <cmath>

#include "z_standard/Z_Matrix.h"

namespace {

// The one of a and b nearer to p in x and y; a on a tie.
const Z_Vector& NearerInPlane(const Z_Vector& p, const Z_Vector& a, const Z_Vector& b)
{
    // The result refers to an argument, so a caller passing temporaries must copy it in the same
    // statement.
    return b.DistanceSquared2D(p) < a.DistanceSquared2D(p) ? b : a;
}

Z_Vector PlacedCorner(float x, float y, const Z_Matrix& matrix)
{
    Z_Vector c(x, y, 0.0f);
    c.Transform(matrix);
    c.z = 0.0f;
    return c;
}

}  // namespace

void BuildingFootprint::Set(float x0, float y0, float x1, float y1, const Z_Matrix& matrix)
{
    m_Corner1 = PlacedCorner(x0, y1, matrix);
    m_Corner2 = PlacedCorner(x1, y1, matrix);
    m_Corner3 = PlacedCorner(x0, y0, matrix);
    m_Corner4 = PlacedCorner(x1, y0, matrix);
    m_EdgeU = m_Corner2 - m_Corner1;
    m_EdgeU.z = 0.0f;
    // Measured before Normalize, which discards the length.
    m_LengthU = m_EdgeU.Length();
    m_EdgeU.Normalize();
    m_EdgeV = m_Corner3 - m_Corner1;
    m_LengthV = m_EdgeV.Length();
    m_EdgeV.Normalize();
    m_Diagonal = std::sqrt(m_LengthU * m_LengthU + m_LengthV * m_LengthV);
}

void BuildingFootprint::ClosestPoint(const Z_Vector& p, Z_Vector* out, int32_t* inside) const
{
    Z_Vector offset = p - m_Corner1;
    bool insideU = false, insideV = false;

    Z_Vector alongU;
    const float du = offset.Dot(m_EdgeU);
    if (du < 0.0f) {
        alongU = NearerInPlane(p, m_Corner1, m_Corner3);
    } else if (du > m_LengthU) {
        alongU = NearerInPlane(p, m_Corner2, m_Corner4);
    } else {
        // For corners (-2,1), (2,1), (-2,-1), (2,-1) and p (1.5,0), du is 3.5, so the candidates
        // are (1.5,1) and (1.5,-1). The v pass offers (2,0), which is nearer and wins.
        const Z_Vector step = m_EdgeU * du;
        alongU = NearerInPlane(p, m_Corner1 + step, m_Corner3 + step);
        insideU = true;
    }

    Z_Vector alongV;
    const float dv = offset.Dot(m_EdgeV);
    if (dv < 0.0f) {
        alongV = NearerInPlane(p, m_Corner1, m_Corner2);
    } else if (dv > m_LengthV) {
        alongV = NearerInPlane(p, m_Corner3, m_Corner4);
    } else {
        const Z_Vector step = m_EdgeV * dv;
        alongV = NearerInPlane(p, m_Corner1 + step, m_Corner2 + step);
        insideV = true;
    }

    *out = NearerInPlane(p, alongU, alongV);
    if (inside != nullptr)
        *inside = insideU && insideV ? 1 : 0;
}
