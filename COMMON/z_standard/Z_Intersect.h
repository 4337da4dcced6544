#pragma once
// Free-standing geometric tests: ray and segment against an axis-aligned box,
// segment against a triangle, points and rectangles in 2D and the clipping of
// a segment to a slab. All return 1 for a hit and 0 otherwise and allocate
// nothing. Box faces have a tolerance of 0.0001, triangle edges 1e-6.

#include "z_standard/Z_Plane.h"
#include "z_standard/Z_Vector.h"

// Ray (a line: t may be negative) against the box min..max by the
// candidate-plane method. hit and t may each be null. An origin inside the
// box gives hit = origin and t = 0.
int RayBox(const Z_Vector& origin, const Z_Vector& dir, const Z_Vector& min, const Z_Vector& max,
           Z_Vector* hit, float* t);

// The ray from p0 towards p1 with t <= |p1 - p0| (a box behind p0 on the
// segment's line also counts). A zero-length segment gives 0. hit may be null.
int SegmentBox(const Z_Vector& p0, const Z_Vector& p1, const Z_Vector& min, const Z_Vector& max,
               Z_Vector* hit);

// The segment against the triangle c0 c1 c2 lying in plane. hit (may be
// null) receives the crossing with the plane whenever the segment crosses
// it, even when that point is outside the triangle.
int SegmentTriangle(const Z_Vector& p0, const Z_Vector& p1, const Z_Vector& c0, const Z_Vector& c1,
                    const Z_Vector& c2, const Z_Plane& plane, Z_Vector* hit);

// Point in the triangle, tested in the 2D projection chosen by the plane's
// normal.
int PointInTriangle(const Z_Vector& point, const Z_Vector& c0, const Z_Vector& c1,
                    const Z_Vector& c2, const Z_Plane& plane);

// rect = x0, y0, x1, y1 (x0 <= x1, y0 <= y1); both ends included; only x and
// y of the point are used.
int Z_PointInRect(const Z_Vector& point, const float* rect);

// Touching rectangles overlap.
int RectOverlap(const float* a, const float* b);

// Clip the segment (end A x, y, z then end B x, y, z) in place to
// lo <= x <= hi (respectively lo <= y <= hi). 0 when it lies wholly outside
// (then it is unchanged).
int ClipSegmentX(float* segment, float lo, float hi);
int ClipSegmentY(float* segment, float lo, float hi);
