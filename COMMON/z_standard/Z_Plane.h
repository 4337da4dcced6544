#pragma once
// Plane a x + b y + c z + d = 0 with normal (a, b, c).

#include "z_standard/Z_Vector.h"

struct Z_Plane
{
    float a;
    float b;
    float c;
    float d;

    Z_Plane() : a(0.0f), b(0.0f), c(1.0f), d(0.0f) {}
    Z_Plane(float pa, float pb, float pc, float pd) : a(pa), b(pb), c(pc), d(pd) {}

    // The normal is taken unchanged (callers pass a unit normal);
    // d = -(normal . point).
    void Set(const Z_Vector& normal, const Z_Vector& point);
    // Signed distance, positive on the side the normal points to.
    float Distance(const Z_Vector& p) const;
    // The z of the plane above (x, y). The plane must not be vertical (c != 0).
    float HeightAt(float x, float y) const;

    Z_Vector Normal() const { return Z_Vector(a, b, c); }
};
