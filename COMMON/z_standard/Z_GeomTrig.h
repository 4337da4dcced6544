#pragma once
// Trigonometry of the geometry types: the base library's own double-precision
// functions (the same bits on every machine), each result rounded to float.

#include "z_standard/Z_MathFunc.h"

inline float Z_GeomSin(double a)
{
    float s, c;
    Z_SinCosToFloat(a, &s, &c);
    return s;
}
inline float Z_GeomCos(double a)
{
    float s, c;
    Z_SinCosToFloat(a, &s, &c);
    return c;
}
// Both at once: the bits of Z_GeomSin(a) and Z_GeomCos(a).
inline void Z_GeomSinCos(double a, float* s, float* c) { Z_SinCosToFloat(a, s, c); }
inline float Z_GeomAcos(double a) { return Z_AcosToFloat(a); }
inline float Z_GeomAtan2(double y, double x) { return Z_Atan2ToFloat(y, x); }

// Degrees to radians, with the float factor the whole engine uses.
inline float Z_GeomDegToRad(float degrees) { return degrees * 0.0174532924f; }
