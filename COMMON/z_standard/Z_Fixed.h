#pragma once
// 16.16 fixed point and the tenth-degree trigonometric table.
//
// A fixed value is a plain 32-bit signed integer holding value * 65536
// (65536 = 1.0, -32768 = -0.5). Products and quotients go through 64-bit
// intermediates and never touch floating point, so they are identical on every
// machine; overflow is not detected (the low 32 bits of the exact result).

#include <cstdint>

// Product of two 16.16 values: the 64-bit product shifted right by 16 bits
// arithmetically (towards minus infinity), low 32 bits kept.
inline int32_t Z_FixedMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// Quotient of two 16.16 values: (a * 65536) / b in 64 bits, truncated towards
// zero, low 32 bits kept. A zero divisor gives 0.
inline int32_t Z_FixedDiv(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(a) * 65536) / b);
}

// 16.16 value of x: trunc(x * 65536 + 0.5) in double precision, so halves
// round up for positive values and the truncation goes towards zero for
// negative ones (-1.5/65536 gives -1, -0.7/65536 gives 0). Values beyond the
// 32-bit range saturate; NaN gives 0.
constexpr int32_t Z_ToFixed(double x)
{
    double v = x * 65536.0 + 0.5;
    if (!(v == v))
        return 0;
    if (v >= 2147483648.0)
        return INT32_MAX;
    if (v <= -2147483649.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// 16.16 value of f in float arithmetic: f * 65536 + 0.5 rounded to float,
// then truncated towards zero (the world objects' amounts and hit points are
// converted so). f must lie within the 32-bit range.
inline int32_t Z_ToFixedFloat(float f)
{
    return static_cast<int32_t>(f * 65536.0f + 0.5f);
}

// The float value of a 16.16 value (times 1/65536).
inline float Z_FixedToFloat(int32_t f)
{
    return static_cast<float>(f) * (1.0f / 65536.0f);
}

// The trigonometric table: entry k is the sine of t(k) degrees, t(k) being a
// float accumulator that starts at 0 and adds 0.1f per entry. The sine table
// starts at entry 0, the cosine table at entry 900.
constexpr int Z_TRIG_TABLE_SIZE = 4500;

// Builds the table once per run; later calls do nothing.
void Z_InitTrigTables();

// Sine and cosine of a tenths of a degree, any a (normalised into 0..3599).
// Before Z_InitTrigTables has run they read zeros.
float Z_SinTenths(int32_t a);
float Z_CosTenths(int32_t a);

// The whole array (Z_TRIG_TABLE_SIZE entries).
const float* Z_TrigTable();
