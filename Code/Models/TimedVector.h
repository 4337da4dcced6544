// A vector with a magnitude handed out in growing shares over a duration:
// 0 at the start time up to the whole magnitude once the duration has
// passed (the unit code's drawing turn: an axis and an angle in radians).
#pragma once

#include <cstdint>

#include "z_standard/Z_Vector.h"

class TimedVector
{
public:
    TimedVector() { Clear(); }
    void Clear();
    // A vector of exactly (0, 0, 0) changes nothing.
    void Set(const Z_Vector& vector, float magnitude, uint32_t start, uint32_t duration);
    // The vector and the share of the magnitude reached at `now` (milliseconds,
    // also across a wrap of the 32-bit counter).
    void Get(Z_Vector& vector, float& magnitude, uint32_t now) const;

    float x, y, z;
    float magnitude;
    uint32_t duration;
    uint32_t start;
};
