// The base library's own transcendental functions against the C library (and
// its long double versions as a more precise reference).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "z_standard/Z_MathFunc.h"

namespace {

// The AgreesWithinOneUlp tests each run this many rounds, choosing the kind of input by i modulo a
// small number so that every kind gets an even share.
constexpr int kInputs = 1000000;

// A small generator of test inputs, the same on every machine.
struct SplitMix {
    // The whole state: the number in the braces, as in SplitMix g{1}, fixes the entire sequence of
    // a test's inputs.
    uint64_t s;
    uint64_t Next()
    {
        // Only this addition changes the state; the mixing below works on a copy. The increment is
        // odd, so the state passes through all 2^64 values before it repeats.
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in lo..hi.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(Next() >> 11) * 0x1p-53); }
    // Uniform in lo..hi times 2^-k, k uniform in 0..maxShift-1 (the draws in a
    // fixed order).
    double Scaled(double lo, double hi, int maxShift)
    {
        double v = Uniform(lo, hi);
        int k = static_cast<int>(Next() % static_cast<uint64_t>(maxShift));
        // With maxShift 40, k runs from 0 to 39, so tiny magnitudes come up as often as large
        // ones; Uniform alone would hardly ever give them.
        return std::ldexp(v, -k);
    }
    // Any finite double with the given sign rule.
    double AnyFinite(bool positive)
    {
        // Random bits give every exponent equally often, subnormals included. About one draw in
        // 2048 is infinite or NaN and is thrown away, so the number of draws per call is not
        // fixed.
        for (;;) {
            double d = std::bit_cast<double>(Next());
            if (std::isfinite(d))
                return positive ? std::fabs(d) : d;
        }
    }
};

// Distance in units of the result's last place, measured against a long
// double reference.
double UlpError(double got, long double ref)
{
    double r = static_cast<double>(ref);
    // Where the reference is NaN any NaN will do; a number there scores 1e9, which fails every
    // limit used here.
    if (std::isnan(r))
        return std::isnan(got) ? 0.0 : 1e9;
    // Overflow must happen for exactly the same arguments as in the rounded reference; there is no
    // distance to measure from an infinity.
    if (std::isinf(r) || std::isinf(got))
        return (got == r) ? 0.0 : 1e9;
    double a = std::fabs(r);
    // For a zero reference this is the smallest subnormal, so returning even that instead of zero
    // counts as a full ulp.
    double ulp = std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
    // Just above a power of two the ulp below is half as large.
    double below = a - std::nextafter(a, 0.0);
    // below is 0 when a is 0, hence the first test. For a = 1.0 the gap above is 2^-52 and the gap
    // below 2^-53, so a result just under 1 is measured in the smaller unit.
    if (below > 0 && below < ulp && std::fabs(static_cast<long double>(got)) < static_cast<long double>(a))
        ulp = below;
    // The difference is taken from ref and not from r, so that the digits lost in rounding r still
    // count where long double is wider.
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

// Distance in representable doubles.
uint64_t UlpDistance(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return 0;
    auto key = [](double d) {
        int64_t i = std::bit_cast<int64_t>(d);
        // Lays the doubles out on one integer line in numeric order. Negative ones have the top
        // bit set and are turned into minus their magnitude, so -0.0 and 0.0 both give 0, and the
        // smallest subnormals of either sign are 2 apart.
        return i < 0 ? static_cast<int64_t>(0x8000000000000000ULL - static_cast<uint64_t>(i)) : i;
    };
    int64_t d = key(a) - key(b);
    return d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
}

// Collects the errors of one function over a whole run: Add compares each result with the long
// double reference and with the C library's double, and Check asserts once at the end. A bad
// function thus reports its worst input instead of up to a million failures.
struct Stats {
    double worst = 0;
    double worstAt = 0;
    double worstAt2 = 0;
    // Being the C library's neighbour (distance 1) is allowed, since that library may itself round
    // the other way.
    int overOneUlpOfLibm = 0;
    int overOneUlp = 0;
    // y is there for functions of two arguments and is only kept for the failure message.
    void Add(double got, long double ref, double libm, double x, double y = 0)
    {
        double e = UlpError(got, ref);
        if (e > worst) {
            worst = e;
            worstAt = x;
            worstAt2 = y;
        }
        // An error of exactly one ulp already counts, so a passing result is one of the two
        // doubles around the true value.
        if (e >= 1.0)
            ++overOneUlp;
        if (UlpDistance(got, libm) > 1)
            ++overOneUlpOfLibm;
    }
    void Check(const char* name) const
    {
        EXPECT_EQ(overOneUlp, 0) << name << ": worst " << worst << " ulp at " << worstAt << ", " << worstAt2;
        EXPECT_EQ(overOneUlpOfLibm, 0) << name;
        EXPECT_LT(worst, 1.0) << name << " at " << worstAt << ", " << worstAt2;
    }
};

// Doubles next to multiples of pi/2, where the reduction cancels the most.
double NearMultipleOfHalfPi(SplitMix& g, double maxK)
{
    // k is a whole number and at least 1, so x is positive and the steps below move it up toward
    // 1e300 or down toward 0.
    double k = std::floor(g.Uniform(1, maxK));
    double x = static_cast<double>(static_cast<long double>(k) * 1.57079632679489661923132169163975144L);
    // The remainder 0 to 4 becomes -2 to 2: x ends as the rounded multiple itself or one of its
    // two neighbours on either side.
    int steps = static_cast<int>(g.Next() % 5) - 2;
    for (; steps > 0; --steps)
        x = std::nextafter(x, 1e300);
    for (; steps < 0; ++steps)
        x = std::nextafter(x, 0.0);
    return x;
}

// Mixes six kinds of angle by i. SameBitsOnEveryBuild draws from here too, so changing a range, or
// the number or order of draws, changes the hash it expects.
double TrigInput(SplitMix& g, int i)
{
    switch (i % 6) {
    case 0: return g.Uniform(-4, 4);
    case 1: return g.Uniform(-1e6, 1e6);
    case 2: return g.Uniform(-1e6, 1e6) * 1e9; // reduction of large arguments
    case 3: return g.AnyFinite(false);         // up to the largest doubles
    case 4: return NearMultipleOfHalfPi(g, 1e6);
    // Goes down to magnitudes around 2^-39 and below, where the sine is almost the argument
    // itself.
    default: return g.Scaled(-1, 1, 40);
    }
}

TEST(Z_MathFuncTest, SinAgreesWithinOneUlp)
{
    SplitMix g{1};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x = TrigInput(g, i);
        // The arguments are the result under test, the more precise reference, the C library's
        // double and the input to report.
        s.Add(Z_Sin(x), sinl(x), std::sin(x), x);
    }
    s.Check("sin");
}

TEST(Z_MathFuncTest, CosAgreesWithinOneUlp)
{
    SplitMix g{2};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x = TrigInput(g, i);
        s.Add(Z_Cos(x), cosl(x), std::cos(x), x);
    }
    s.Check("cos");
}

TEST(Z_MathFuncTest, TanAgreesWithinOneUlp)
{
    SplitMix g{3};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x = TrigInput(g, i);
        s.Add(Z_Tan(x), tanl(x), std::tan(x), x);
    }
    s.Check("tan");
}

// Stays within -1..1, the domain of asin and acos, so those tests see no NaN. It also feeds the
// hash in SameBitsOnEveryBuild.
double UnitInput(SplitMix& g, int i)
{
    switch (i % 4) {
    case 0: return g.Uniform(-1, 1);
    case 1: {
        // Crowds toward 1, where asin and acos are steepest: a draw of 0.5 with k = 10 gives 1 -
        // 2^-11. The next draw picks the sign.
        double v = 1.0 - g.Scaled(0, 1, 53);
        return (g.Next() & 1) ? v : -v;
    }
    case 2: return g.Scaled(-1, 1, 70);
    default: return g.Uniform(-0.6, 0.6);
    }
}

TEST(Z_MathFuncTest, AsinAgreesWithinOneUlp)
{
    SplitMix g{4};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x = UnitInput(g, i);
        s.Add(Z_Asin(x), asinl(x), std::asin(x), x);
    }
    s.Check("asin");
}

TEST(Z_MathFuncTest, AcosAgreesWithinOneUlp)
{
    SplitMix g{5};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x = UnitInput(g, i);
        s.Add(Z_Acos(x), acosl(x), std::acos(x), x);
    }
    s.Check("acos");
}

TEST(Z_MathFuncTest, AtanAgreesWithinOneUlp)
{
    SplitMix g{6};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        // One third each: any size, moderate values, and values within a little more than 1 of
        // zero.
        double x = (i % 3 == 0) ? g.AnyFinite(false) : (i % 3 == 1) ? g.Uniform(-10, 10) : g.Uniform(-1.2, 1.2);
        s.Add(Z_Atan(x), atanl(x), std::atan(x), x);
    }
    s.Check("atan");
}

TEST(Z_MathFuncTest, Atan2AgreesWithinOneUlp)
{
    SplitMix g{7};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double y, x;
        if (i % 3 == 0) {
            // With two unrelated exponents y / x itself may overflow or underflow, although the
            // angle is an ordinary number.
            y = g.AnyFinite(false);
            x = g.AnyFinite(false);
        } else if (i % 3 == 1) {
            y = g.Uniform(-10, 10);
            x = g.Uniform(-10, 10);
        } else {
            y = g.Uniform(-1, 1);
            // k runs from 0 to 139 and 70 is added back, so x ranges from about 2^70 down to
            // around 2^-69 and the ratio to y falls far on both sides of 1.
            x = std::ldexp(g.Scaled(-1, 1, 140), 70);
        }
        s.Add(Z_Atan2(y, x), atan2l(y, x), std::atan2(y, x), y, x);
    }
    s.Check("atan2");
}

TEST(Z_MathFuncTest, ExpAgreesWithinOneUlp)
{
    SplitMix g{8};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x;
        switch (i % 4) {
        // Reaches slightly past both ends: exp(710) is already infinity and exp(-746) is 0, so the
        // switch to each limit is tested as well.
        case 0: x = g.Uniform(-746, 710); break;
        case 1: x = g.Uniform(-1, 1); break;
        case 2: x = g.Scaled(-1, 1, 60); break;
        default: x = g.Uniform(-745.2, -707); break; // results near and below the smallest normal
        }
        s.Add(Z_Exp(x), expl(x), std::exp(x), x);
    }
    s.Check("exp");
}

TEST(Z_MathFuncTest, LogAgreesWithinOneUlp)
{
    SplitMix g{9};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x;
        switch (i % 3) {
        case 0: x = g.AnyFinite(true); break; // subnormals included
        // Close to 1 the logarithm is close to 0, so a small absolute error there is a large one
        // in ulps.
        case 1: x = 1.0 + g.Scaled(-1, 1, 53); break;
        default: x = g.Uniform(0, 100); break;
        }
        // A zero argument is left to SpecialValues, which expects an infinity for it.
        if (x == 0)
            continue;
        s.Add(Z_Log(x), logl(x), std::log(x), x);
    }
    s.Check("log");
}

TEST(Z_MathFuncTest, PowAgreesWithinOneUlp)
{
    SplitMix g{10};
    Stats s;
    for (int i = 0; i < kInputs; ++i) {
        double x, y;
        switch (i % 5) {
        case 0: x = g.Uniform(0, 10); y = g.Uniform(-50, 50); break;
        case 1: x = g.Uniform(0.5, 2); y = g.Uniform(-1000, 1000); break;
        // Bases of every size to powers up to 3 reach overflow, underflow and subnormal results.
        case 2: x = g.AnyFinite(true); y = g.Uniform(-3, 3); break;
        // A base next to 1 with a huge exponent magnifies any error in its logarithm: x = 1 +
        // 2^-40 with y = 2^40 gives about e.
        case 3: x = 1.0 + g.Scaled(-1, 1, 50); y = std::ldexp(g.Scaled(-1, 1, 60), 60); break;
        // floor keeps y whole, as a negative base to a fractional power is NaN.
        default: x = -g.Uniform(0, 20); y = std::floor(g.Uniform(-60, 60)); break; // negative base, integer power
        }
        if (x == 0)
            continue;
        s.Add(Z_Pow(x, y), powl(x, y), std::pow(x, y), x, y);
    }
    s.Check("pow");
}

// Random draws would hardly meet these arguments. So little is left of them after the multiple of
// pi/2 is taken away that a slightly inexact pi/2 shows up as an error of many ulps. 355 is here
// because 355/113 is very close to pi.
TEST(Z_MathFuncTest, HardestReductionCases)
{
    // Doubles closest to multiples of pi/2, across the exponent range.
    const double xs[] = {
        0x1.6ac5b262ca1ffp+849, // the closest of all
        0x1.921fb54442d18p+0,  0x1.921fb54442d18p+1,   0x1.921fb54442d18p+10, 0x1.5fdbbe9bba775p+61,
        0x1.9df6df1fd5d0cp+5,  0x1.d0f5a28b6d8dep+22,   1e22,                  0x1.fffffffffffffp+1023,
        1.5707963267948966e6, 355.0, 103993.0, 3.141592653589793e15,
    };
    for (double x : xs) {
        for (double v : {x, -x}) {
            EXPECT_LT(UlpError(Z_Sin(v), sinl(v)), 1.0) << v;
            EXPECT_LT(UlpError(Z_Cos(v), cosl(v)), 1.0) << v;
            EXPECT_LT(UlpError(Z_Tan(v), tanl(v)), 1.0) << v;
        }
    }
}

// Stricter than ==, which takes 0.0 and -0.0 for equal, and looser for NaN, where any two match
// whatever their sign and payload.
bool SameBits(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

TEST(Z_MathFuncTest, SpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Kept apart from the quiet NaN because pow treats them differently in the table below:
    // pow(nan, 0) is 1, but pow(snan, 0) is NaN.
    const double snan = std::numeric_limits<double>::signaling_NaN();
    const double pi = 3.141592653589793;
    const double halfPi = 1.5707963267948966;
    struct Case1 {
        const char* name;
        double (*f)(double);
        double x, expected;
    };
    // Results are compared bit by bit, so a row expecting -0.0 fails on 0.0. The argument
    // 1.0000000000000002 is the first double above 1 and so already outside the domain of asin.
    // The last row takes the smallest subnormal, 2^-1074, whose logarithm is -1074 * ln 2.
    const Case1 unary[] = {
        {"sin", Z_Sin, 0.0, 0.0},       {"sin", Z_Sin, -0.0, -0.0},     {"sin", Z_Sin, inf, nan},
        {"sin", Z_Sin, nan, nan},       {"sin", Z_Sin, 1e-300, 1e-300}, {"cos", Z_Cos, 0.0, 1.0},
        {"cos", Z_Cos, -inf, nan},      {"tan", Z_Tan, -0.0, -0.0},     {"tan", Z_Tan, inf, nan},
        {"asin", Z_Asin, 1.0, halfPi},  {"asin", Z_Asin, -1.0, -halfPi}, {"asin", Z_Asin, 1.0000000000000002, nan},
        {"asin", Z_Asin, -0.0, -0.0},   {"acos", Z_Acos, 1.0, 0.0},     {"acos", Z_Acos, -1.0, pi},
        {"acos", Z_Acos, 0.0, halfPi},  {"acos", Z_Acos, -2.0, nan},    {"atan", Z_Atan, inf, halfPi},
        {"atan", Z_Atan, -inf, -halfPi}, {"atan", Z_Atan, -0.0, -0.0},  {"exp", Z_Exp, 0.0, 1.0},
        {"exp", Z_Exp, -inf, 0.0},      {"exp", Z_Exp, inf, inf},       {"exp", Z_Exp, 710.0, inf},
        {"exp", Z_Exp, -746.0, 0.0},    {"exp", Z_Exp, 1.0, 2.718281828459045}, {"exp", Z_Exp, nan, nan},
        {"log", Z_Log, 1.0, 0.0},       {"log", Z_Log, 0.0, -inf},      {"log", Z_Log, -0.0, -inf},
        {"log", Z_Log, -1.0, nan},      {"log", Z_Log, inf, inf},       {"log", Z_Log, 4.9406564584124654e-324, -744.4400719213812},
    };
    for (const Case1& c : unary)
        EXPECT_TRUE(SameBits(c.f(c.x), c.expected)) << c.name << "(" << c.x << ") = " << c.f(c.x);

    struct Case2 {
        const char* name;
        double (*f)(double, double);
        double a, b, expected;
    };
    // 2^-1074 is the smallest double, while 2^-1075 lies halfway between it and 0 and rounds to
    // the even one, 0. The exponent 1e300 is an even whole number, as is every double that large,
    // so -1 to that power is 1.
    const Case2 binary[] = {
        {"atan2", Z_Atan2, 0.0, -0.0, pi},       {"atan2", Z_Atan2, -0.0, -0.0, -pi},
        {"atan2", Z_Atan2, 0.0, 0.0, 0.0},       {"atan2", Z_Atan2, -0.0, 1.0, -0.0},
        {"atan2", Z_Atan2, 1.0, 0.0, halfPi},    {"atan2", Z_Atan2, -1.0, -0.0, -halfPi},
        {"atan2", Z_Atan2, inf, inf, pi / 4},    {"atan2", Z_Atan2, -inf, -inf, -3 * pi / 4},
        {"atan2", Z_Atan2, 1.0, -inf, pi},       {"atan2", Z_Atan2, -1.0, inf, -0.0},
        {"atan2", Z_Atan2, nan, 1.0, nan},       {"atan2", Z_Atan2, 1e-300, 1e300, 0.0},
        {"atan2", Z_Atan2, 1e300, 1e-300, halfPi}, {"atan2", Z_Atan2, 1.0, -1.0, 3 * pi / 4},
        {"pow", Z_Pow, nan, 0.0, 1.0},           {"pow", Z_Pow, 1.0, nan, 1.0},
        {"pow", Z_Pow, snan, 0.0, nan},          {"pow", Z_Pow, 1.0, snan, nan},
        {"pow", Z_Pow, -1.0, inf, 1.0},          {"pow", Z_Pow, 0.5, -inf, inf},
        {"pow", Z_Pow, 2.0, -inf, 0.0},          {"pow", Z_Pow, 0.5, inf, 0.0},
        {"pow", Z_Pow, -0.0, -3.0, -inf},        {"pow", Z_Pow, -0.0, -2.0, inf},
        {"pow", Z_Pow, -0.0, 3.0, -0.0},         {"pow", Z_Pow, -0.0, 0.5, 0.0},
        {"pow", Z_Pow, -inf, 3.0, -inf},         {"pow", Z_Pow, -inf, -3.0, -0.0},
        {"pow", Z_Pow, -inf, 2.0, inf},          {"pow", Z_Pow, inf, -1.0, 0.0},
        {"pow", Z_Pow, -2.0, 0.5, nan},          {"pow", Z_Pow, -2.0, 3.0, -8.0},
        {"pow", Z_Pow, -2.0, 4.0, 16.0},         {"pow", Z_Pow, 2.0, 1024.0, inf},
        {"pow", Z_Pow, 2.0, -1074.0, 4.9406564584124654e-324}, {"pow", Z_Pow, 2.0, -1075.0, 0.0},
        {"pow", Z_Pow, -1.0, 1e300, 1.0},        {"pow", Z_Pow, 1.0000001, 1e300, inf},
        {"pow", Z_Pow, 10.0, 2.0, 100.0},        {"pow", Z_Pow, 9.0, 0.5, 3.0},
        {"pow", Z_Pow, 2.0, 0.5, 1.4142135623730951},
    };
    for (const Case2& c : binary)
        EXPECT_TRUE(SameBits(c.f(c.a, c.b), c.expected))
            << c.name << "(" << c.a << ", " << c.b << ") = " << c.f(c.a, c.b);
}

TEST(Z_MathFuncTest, SameBitsOnEveryBuild)
{
    // A hash of the outputs over fixed inputs: any build (compiler, flags,
    // sanitizers, machine) must reproduce it exactly.
    SplitMix g{42};
    uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](double v) {
        // All NaNs are folded into one pattern, because the sign and payload of a NaN can differ
        // between machines without the result being different.
        uint64_t b = std::isnan(v) ? 0x7FF8000000000000ULL : std::bit_cast<uint64_t>(v);
        // Each step depends on the one before, so the order of the outputs matters as well as
        // their values.
        h = (h ^ b) * 0x100000001b3ULL;
    };
    for (int i = 0; i < 20000; ++i) {
        double t = TrigInput(g, i);
        double u = UnitInput(g, i);
        // Within ±700 exp neither overflows nor reaches 0, so every draw puts a real result into
        // the hash.
        double a = g.Uniform(-700, 700);
        double p = g.AnyFinite(true);
        mix(Z_Sin(t));
        mix(Z_Cos(t));
        mix(Z_Tan(t));
        mix(Z_Asin(u));
        mix(Z_Acos(u));
        mix(Z_Atan(t));
        mix(Z_Atan2(u, t));
        mix(Z_Exp(a));
        mix(Z_Log(p));
        mix(Z_Pow(p, u * 3));
    }
    // On a mismatch the hash actually obtained is printed in hexadecimal.
    EXPECT_EQ(h, 0x98c6b1cb63d2480dULL) << std::hex << h;
}

} // namespace

namespace {

TEST(Z_MathFuncTest, SinCosGivesTheBitsOfSinAndCos)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The combined call must equal the two separate ones in every bit, not merely come close, so
    // callers can swap one for the other without changing results.
    const auto check = [](double x) {
        double s = 0.0, c = 0.0;
        Z_SinCos(x, &s, &c);
        EXPECT_TRUE(SameBits(s, Z_Sin(x))) << x;
        EXPECT_TRUE(SameBits(c, Z_Cos(x))) << x;
    };
    // The edges of each path: tiny arguments, no reduction up to pi/4, the
    // short reduction, the long one from 2^20, multiples of pi/2, specials.
    for (double x : {0.0, -0.0, 0x1p-27, 0x1.8p-27, 0x1p-26, 0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1,
                     0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1, 0x1p20, 0x1.6ac5b262ca1ffp+849, 1e300, inf, nan})
        for (double v : {x, -x})
            check(v);
    SplitMix gen{61};
    for (int i = 0; i < 100000; ++i) {
        check(gen.Uniform(-8.0, 8.0));
        // 2^20 is about 1.05 million, so roughly nine in ten of these lie beyond it, while the
        // line above stays in the first few quadrants.
        check(gen.Uniform(-1e7, 1e7));
    }
    float sf = 0.0f, cf = 0.0f;
    Z_SinCosF(2.5f, &sf, &cf);
    EXPECT_EQ(std::bit_cast<uint32_t>(sf), std::bit_cast<uint32_t>(Z_SinF(2.5f)));
    EXPECT_EQ(std::bit_cast<uint32_t>(cf), std::bit_cast<uint32_t>(Z_CosF(2.5f)));
}

}  // namespace

namespace {

// The float forms round the double forms' results, whichever path they take:
// every float in runs around the plain path's edges, the quadrant edges and
// the floats nearest multiples of pi/2, and random floats of every size.
TEST(Z_MathFuncTest, FloatSineAndCosineRoundTheDoubleForms)
{
    // Returns the outcome as well as reporting it, so the long loops below can stop at the first
    // mismatch instead of printing thousands.
    const auto check = [](float x) {
        float s = 0.0f, c = 0.0f;
        Z_SinCosF(x, &s, &c);
        // Every float is exact as a double, so these are the double results for the very same
        // argument, rounded once.
        const float ws = static_cast<float>(Z_Sin(x)), wc = static_cast<float>(Z_Cos(x));
        // There is no exception for NaN here: for infinite and NaN arguments the sign and payload
        // must match too.
        const bool same = std::bit_cast<uint32_t>(s) == std::bit_cast<uint32_t>(ws) &&
                          std::bit_cast<uint32_t>(c) == std::bit_cast<uint32_t>(wc) &&
                          std::bit_cast<uint32_t>(Z_SinF(x)) == std::bit_cast<uint32_t>(ws) &&
                          std::bit_cast<uint32_t>(Z_CosF(x)) == std::bit_cast<uint32_t>(wc);
        EXPECT_TRUE(same) << std::hexfloat << x;
        return same;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {0.0f, 0x1p-27f, 0x1p-26f, 0x1.921fb4p-1f, 0x1.921fb6p-1f, 0x1.921fb6p+0f, 0x1.921fb6p+1f,
                    0x1.2d97c8p+2f, 0x1p19f, 0x1p20f, 1e30f, inf, std::numeric_limits<float>::quiet_NaN()})
        for (float v : {x, -x})
            check(v);
    // Runs of consecutive floats; the start of each run and the run's length.
    for (float start : {0x1p-26f, 0x1.921fb6p-1f, 0x1.921fb6p+0f, 0x1.921fb6p+1f, 0x1.2d97c8p+2f, 0x1.921fb6p+2f,
                        0x1.6a09e6p-1f, 0x1p19f}) {
        // Starts one float below the edge and walks upward, so each run covers both sides of it.
        float x = std::nextafter(start, 0.0f);
        for (int i = 0; i < 2000; ++i, x = std::nextafter(x, inf))
            if (!check(x) || !check(-x))
                return;
    }
    SplitMix gen{1600};
    for (int i = 0; i < 200000; ++i) {
        const float x = static_cast<float>(gen.Scaled(-8.0, 8.0, 30));
        // Up to a million, which takes in arguments on both sides of 2^19 = 524288, one of the
        // edges above.
        const float big = static_cast<float>(gen.Uniform(-1e6, 1e6));
        if (!check(x) || !check(big))
            return;
    }
}

}  // namespace

namespace {

// Compares raw bits, so 0.0 and -0.0 differ and, unlike in SameBits, two NaNs match only if they
// are identical.
bool SameFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The inverse functions' float forms round the double forms' results,
// whichever path they take: the domain's edges and specials, runs of
// consecutive floats where the plain path starts, ends or changes its table
// entry, and random arguments of every size and sign.
TEST(Z_MathFuncTest, FloatInverseFunctionsRoundTheDoubleForms)
{
    // Arguments beyond ±1 are passed on purpose: asin and acos then give NaN, and the float form
    // must give the same NaN as the rounded double form.
    const auto checkOne = [](float x) {
        const bool same = SameFloat(Z_AsinF(x), static_cast<float>(Z_Asin(x))) &&
                          SameFloat(Z_AcosF(x), static_cast<float>(Z_Acos(x))) &&
                          SameFloat(Z_AtanF(x), static_cast<float>(Z_Atan(x)));
        EXPECT_TRUE(same) << std::hexfloat << x;
        return same;
    };
    const auto checkTwo = [](float y, float x) {
        const bool same = SameFloat(Z_Atan2F(y, x), static_cast<float>(Z_Atan2(y, x)));
        EXPECT_TRUE(same) << std::hexfloat << y << ", " << x;
        return same;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each value is used with both signs, and every such pair goes to the two-argument form: 30 by
    // 30, or 900 pairs. 0x1p-149f is the smallest float above 0.
    const float specials[] = {0.0f, 0x1p-149f, 0x1p-60f, 0x1p-27f, 0x1p-26f, 0.0625f, 0.5f, 1.0f, 1.0000001f,
                              2.0f, 0x1p60f, 0x1p61f, 3e38f, inf, nan};
    for (float a : specials)
        for (float v : {a, -a}) {
            checkOne(v);
            for (float b : specials)
                for (float w : {b, -b})
                    checkTwo(v, w);
        }
    // Runs of consecutive floats: the plain path's ends, the table's steps
    // (ratios j/8 + 1/16) and the arguments whose results sit near pi/4.
    for (float start : {0x1p-26f, 0x1p-1f, 0x1.6a09e6p-1f, 0x1p+0f, 0x1.2p-3f, 0x1.4p-2f, 0x1.ep-1f, 0x1p60f}) {
        float x = start;
        // Walks downward from the start, toward 0. Pairing x with 1 gives the ratio x, while -1
        // over x gives its negative reciprocal, so both small and large ratios are tried.
        for (int i = 0; i < 3000; ++i, x = std::nextafter(x, 0.0f))
            if (!checkOne(x) || !checkOne(-x) || !checkTwo(x, 1.0f) || !checkTwo(-1.0f, x))
                return;
    }
    SplitMix gen{7400};
    for (int i = 0; i < 200000; ++i) {
        const float unit = static_cast<float>(gen.Scaled(-1.0, 1.0, 30));
        // From 4096 down to around 2^-67, so y / x can be tiny, huge or near 1. checkOne also gets
        // y, which gives atan arguments above 1.
        const float y = static_cast<float>(gen.Scaled(-4096.0, 4096.0, 80));
        const float x = static_cast<float>(gen.Scaled(-4096.0, 4096.0, 80));
        if (!checkOne(unit) || !checkOne(y) || !checkTwo(y, x) || !checkTwo(unit, x))
            return;
    }
}

// The forms that take a double and give a float round the double forms'
// results too: doubles no float holds, near the paths' edges and at random,
// and the extremes of the double range.
TEST(Z_MathFuncTest, DoubleArgumentsRoundedToFloatGiveTheDoubleFormsRounded)
{
    // x goes through the sine, cosine and arc cosine forms and is the second argument of atan2; y
    // is used by atan2 alone.
    const auto check = [](double y, double x) {
        float s = 0.0f, c = 0.0f;
        Z_SinCosToFloat(x, &s, &c);
        const bool same = SameFloat(s, static_cast<float>(Z_Sin(x))) && SameFloat(c, static_cast<float>(Z_Cos(x))) &&
                          SameFloat(Z_AcosToFloat(x), static_cast<float>(Z_Acos(x))) &&
                          SameFloat(Z_Atan2ToFloat(y, x), static_cast<float>(Z_Atan2(y, x)));
        EXPECT_TRUE(same) << std::hexfloat << y << ", " << x;
        return same;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The largest double below 1 shows why the argument must not be narrowed first: as a float it
    // becomes 1, whose arc cosine is 0, but the true result is about 2^-26, which a float can
    // hold.
    const double edges[] = {0.0,     0x1p-1074, 0x1p-901, 0x1p-900, 0x1p-26,   0x1.921fb54442d18p-1,
                            1.0,     0x1.fffffffffffffp-1,  0x1p19,   0x1p900,  0x1p901, 1e308,
                            inf,     std::numeric_limits<double>::quiet_NaN()};
    for (double a : edges)
        for (double b : edges)
            for (double v : {a, -a})
                for (double w : {b, -b})
                    check(v, w);
    SplitMix gen{7401};
    for (int i = 0; i < 200000; ++i) {
        // Kept within ±1 so that the arc cosine has a real result; the other pairs mostly give it
        // arguments it answers with NaN or, when scaled down, values near 0.
        const double unit = gen.Scaled(-1.0, 1.0, 30);
        const double y = gen.Scaled(-1e6, 1e6, 200), x = gen.Scaled(-1e6, 1e6, 200);
        if (!check(y, unit) || !check(y, x) || !check(gen.Uniform(-8.0, 8.0), gen.Uniform(-1e5, 1e5)))
            return;
    }
}

}  // namespace
