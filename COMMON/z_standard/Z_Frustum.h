#pragma once
// The view frustum, built from the renderer's current view (see
// Z_ViewProvider.h) and used to cull spheres and boxes.

#include <cstdint>

#include "z_standard/Z_Plane.h"
#include "z_standard/Z_Vector.h"

class Z_OrientedBox;

class Z_Frustum
{
public:
    // Plane indices. Normals point out of the frustum.
    enum { kSide0 = 0, kSide1 = 1, kNear = 2, kFar = 3, kSide4 = 4, kSide5 = 5 };

    uint32_t m_Built;  // 1 after a successful Update
    uint32_t m_Valid;  // set and cleared with m_Built
    Z_Plane m_Planes[6];
    // Unit directions from the eye through the four view corners (0 to 3) and
    // the view centre (4).
    Z_Vector m_Rays[5];
    // Centre and full size of the axis-aligned box around the eight corners.
    Z_Vector m_BoxCentre;
    Z_Vector m_BoxSize;
    // Near and far corner of ray 0, then of rays 1, 2 and 3.
    Z_Vector m_Corners[8];

    Z_Frustum();
    // Both flags 0; planes, rays, box and corners zeroed.
    void Reset();
    // Rebuilds from the renderer's current view. rect is null for the whole
    // view, or left, top, right, bottom in pixels of a sub-rectangle of a
    // width x height screen (0 asks the renderer for the size). Returns 0 when
    // no renderer is installed or it has no view (the frustum keeps its
    // previous contents).
    int Update(const int32_t* rect = nullptr, int width = 0, int height = 0);
    // 0 when the sphere lies outside some plane; otherwise 1, with inside = 1
    // when it lies wholly inside every plane.
    int TestSphere(const Z_Vector& centre, float radius, int& inside) const;
    // 1 (flags 0) when one of the eight points is strictly inside all six
    // planes; otherwise 0 (flags 0xFFF000).
    int TestPoints(const Z_Vector* points, uint32_t& flags) const;
    // The box's eight world-space corners through TestPoints.
    int TestOrientedBox(const Z_OrientedBox& box, uint32_t& flags) const;
};
