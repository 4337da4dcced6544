#pragma once
// Trigonometry of the geometry types: the base library's own double-precision
// functions (the same bits on every machine), each result rounded to float.

#include "z_standard/Z_MathFunc.h"

inline float Z_GeomSin(double a) { return static_cast<float>(Z_Sin(a)); }
inline float Z_GeomCos(double a) { return static_cast<float>(Z_Cos(a)); }
inline float Z_GeomAcos(double a) { return static_cast<float>(Z_Acos(a)); }
inline float Z_GeomAtan2(double y, double x) { return static_cast<float>(Z_Atan2(y, x)); }

// Degrees to radians, with the float factor the whole engine uses.
inline float Z_GeomDegToRad(float degrees) { return degrees * 0.0174532924f; }
