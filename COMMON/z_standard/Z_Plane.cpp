/*
 * Derives a plane's four coefficients from a normal and a point, and evaluates them for distance
 * and height queries.
 */
#include "z_standard/Z_Plane.h"

static_assert(sizeof(Z_Plane) == 16, "Z_Plane is four floats");

void Z_Plane::Set(const Z_Vector& normal, const Z_Vector& point)
{
    a = normal.x;
    b = normal.y;
    c = normal.z;
    d = static_cast<float>(-(static_cast<double>(normal.x) * point.x + static_cast<double>(normal.y) * point.y +
                             static_cast<double>(normal.z) * point.z));
}

float Z_Plane::Distance(const Z_Vector& p) const
{
    return static_cast<float>(static_cast<double>(a) * p.x + static_cast<double>(b) * p.y +
                              static_cast<double>(c) * p.z + d);
}

float Z_Plane::HeightAt(float x, float y) const
{
    // Solves the plane equation for z: with a = b = 0, c = 1, d = -5 it gives 5.
    return static_cast<float>(-(static_cast<double>(a) * x + static_cast<double>(b) * y + d) / c);
}
