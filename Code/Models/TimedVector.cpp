/*
 * Scales a stored magnitude by elapsed time over duration; Set fixes the ramp and Get computes the
 * share afresh without changing state.
 */
#include "Models/TimedVector.h"

void TimedVector::Clear()
{
    x = y = z = 0.0f;
    magnitude = 0.0f;
    duration = 0;
    start = 0;
}

void TimedVector::Set(const Z_Vector& v, float m, uint32_t s, uint32_t d)
{
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return;
    x = v.x;
    y = v.y;
    z = v.z;
    magnitude = m;
    start = s;
    duration = d;
}

void TimedVector::Get(Z_Vector& v, float& m, uint32_t now) const
{
    v.Set(x, y, z);
    m = 0.0f;
    if (duration == 0)
        return;
    // Milliseconds from start to now; an earlier now counts as a wrap.
    const uint32_t elapsed = now - start;
    if (elapsed > duration) {
        m = magnitude;
        return;
    }
    // With start 1000, duration 400 and magnitude 2, a now of 1100 gives q = 0.25 and m = 0.5.
    const float q = (float)elapsed / (float)duration;
    m = magnitude * q;
}
