// Fuzz target: the own transcendental functions on arbitrary bit patterns
// stay within one unit in the last place of the C library's results, keep
// their ranges and never trap.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "z_standard/Z_MathFunc.h"

namespace {

int64_t Key(double d)
{
    int64_t i = std::bit_cast<int64_t>(d);
    return i < 0 ? static_cast<int64_t>(0x8000000000000000ULL - static_cast<uint64_t>(i)) : i;
}

void Agree(double ours, double libm)
{
    if (std::isnan(ours) || std::isnan(libm)) {
        if (std::isnan(ours) != std::isnan(libm))
            __builtin_trap();
        return;
    }
    int64_t d = Key(ours) - Key(libm);
    if (d > 1 || d < -1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    double x, y;
    std::memcpy(&x, data, 8);
    std::memcpy(&y, data + 8, 8);

    double s = Z_Sin(x);
    double c = Z_Cos(x);
    if (!(std::fabs(s) <= 1.0) && std::isfinite(x))
        __builtin_trap();
    if (!(std::fabs(c) <= 1.0) && std::isfinite(x))
        __builtin_trap();
    Agree(s, std::sin(x));
    Agree(c, std::cos(x));
    Agree(Z_Tan(x), std::tan(x));
    Agree(Z_Asin(x), std::asin(x));
    Agree(Z_Acos(x), std::acos(x));
    Agree(Z_Atan(x), std::atan(x));
    Agree(Z_Atan2(y, x), std::atan2(y, x));
    Agree(Z_Exp(x), std::exp(x));
    Agree(Z_Log(x), std::log(x));
    Agree(Z_Pow(x, y), std::pow(x, y));
    return 0;
}
