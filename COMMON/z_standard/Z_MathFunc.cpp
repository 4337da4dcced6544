// The base library's own transcendental functions (see Z_MathFunc.h).
//
// Method: reduce the argument exactly (or to about 120 bits) into a small
// interval, evaluate the leading terms of the series in double-double and the
// small remaining terms in double, and round the double-double sum once.

#include "z_standard/Z_MathFunc.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// An unevaluated sum hi + lo with |lo| <= half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

// pi/2 in 33-bit pieces: k * piece is exact for k < 2^20.
const double kPio2_1 = 0x1.921fb54400000p+0;
const double kPio2_2 = 0x1.0b4611a600000p-34;
const double kPio2_3 = 0x1.3198a2e000000p-69;
const double kPio2_3t = 0x1.b839a252049c1p-104;
const DD kPio2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
const DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
const DD kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
const DD kInvPio2 = {0x1.45f306dc9c883p-1, -0x1.6b01ec5417056p-55};
const DD kSixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
const double kLn2By32_1 = 0x1.62e42fefa0000p-6;  // 36 bits: K * it is exact for |K| < 2^17
const double kLn2By32_2 = 0x1.cf79abc9e3b3ap-45;
const double kInvLn2x32 = 0x1.71547652b82fep+5;
// Bits of 2/pi after the binary point, most significant first.
const uint64_t kTwoOverPiBits[24] = {
    0xA2F9836E4E441529ULL, 0xFC2757D1F534DDC0ULL, 0xDB6295993C439041ULL,
    0xFE5163ABDEBBC561ULL, 0xB7246E3A424DD2E0ULL, 0x06492EEA09D1921CULL,
    0xFE1DEB1CB129A73EULL, 0xE88235F52EBB4484ULL, 0xE99C7026B45F7E41ULL,
    0x3991D639835339F4ULL, 0x9C845F8BBDF9283BULL, 0x1FF897FFDE05980FULL,
    0xEF2F118B5A0A6D1FULL, 0x6D367ECF27CB09B7ULL, 0x4F463F669E5FEA2DULL,
    0x7527BAC7EBE5F17BULL, 0x3D0739F78A5292EAULL, 0x6BFB5FB11F8D5D08ULL,
    0x56033046FC7B6BABULL, 0xF0CFBC209AF4361DULL, 0xA9E391615EE61B08ULL,
    0x6599855F14A06840ULL, 0x8DFFD8804D732731ULL, 0x06061556CA73A8C9ULL,
};
// atan(j/8), j = 0..8.
const DD kAtanTable[9] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// The odd series of atan after its first term, t^3/3 - t^5/5 + ... t^17/17,
// divided by t^3, in z = t*t (Horner form, the same steps for both callers).
double AtanSeriesAfterT(double z)
{
    double poly = 1.0 / 17.0;
    poly = -1.0 / 15.0 + z * poly;
    poly = 1.0 / 13.0 + z * poly;
    poly = -1.0 / 11.0 + z * poly;
    poly = 1.0 / 9.0 + z * poly;
    poly = -1.0 / 7.0 + z * poly;
    poly = 1.0 / 5.0 + z * poly;
    poly = -1.0 / 3.0 + z * poly;
    return poly;
}
// 2^(j/32), j = 0..31.
const DD kExp2Table[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};
// log(j/64), j = 45..91.
const DD kLogTable[47] = {
    {-0x1.68ac83e9c6a14p-2, -0x1.a64eadd740178p-58},
    {-0x1.522ae0738a3d8p-2, 0x1.8f7e9b38a6979p-57},
    {-0x1.3c25277333184p-2, 0x1.2ad27e50a8ec6p-56},
    {-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},
    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},
    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},
    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},
    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},
    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},
    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},
    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},
    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},
    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},
    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},
    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},
    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},
    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},
    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},
    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},
    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},
    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},
    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},
    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},
    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},
    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},
    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

inline DD TwoSum(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// Needs |a| >= |b| (or a == 0).
inline DD FastTwoSum(double a, double b)
{
    double s = a + b;
    double e = b - (s - a);
    return {s, e};
}

// Veltkamp split into two halves of 26 bits each; |a| < 2^995.
inline void Split(double a, double& hi, double& lo)
{
    double c = 134217729.0 * a;
    hi = c - (c - a);
    lo = a - hi;
}

// The exact product a * b as a double-double (without a fused multiply-add).
inline DD TwoProd(double a, double b)
{
    double p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return {p, e};
}

inline DD Neg(DD a) { return {-a.hi, -a.lo}; }

inline DD Add(DD a, DD b)
{
    DD s = TwoSum(a.hi, b.hi);
    DD t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = FastTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return FastTwoSum(s.hi, s.lo);
}

inline DD Add(DD a, double b)
{
    DD s = TwoSum(a.hi, b);
    s.lo += a.lo;
    return FastTwoSum(s.hi, s.lo);
}

inline DD Mul(DD a, DD b)
{
    DD p = TwoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return FastTwoSum(p.hi, p.lo);
}

inline DD Mul(DD a, double b)
{
    DD p = TwoProd(a.hi, b);
    p.lo += a.lo * b;
    return FastTwoSum(p.hi, p.lo);
}

inline DD Div(DD a, DD b)
{
    double q1 = a.hi / b.hi;
    DD r = Add(a, Neg(Mul(b, q1)));
    double q2 = r.hi / b.hi;
    r = Add(r, Neg(Mul(b, q2)));
    double q3 = r.hi / b.hi;
    return Add(FastTwoSum(q1, q2), q3);
}

inline DD Sqrt(DD a)
{
    double h = std::sqrt(a.hi);
    DD p = TwoProd(h, h);
    double e = (((a.hi - p.hi) - p.lo) + a.lo) / (h + h);
    return FastTwoSum(h, e);
}

inline double Round(DD a) { return a.hi + a.lo; }

// 2^n for -1022 <= n <= 1023.
inline double Pow2(int n)
{
    return std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
}

// x * 2^n with a single rounding (also into the subnormal range).
double ScaleB(double x, int n)
{
    if (n > 1023) {
        x *= 0x1p1023;
        n -= 1023;
        if (n > 1023) {
            x *= 0x1p1023;
            n -= 1023;
            if (n > 1023)
                n = 1023;
        }
    } else if (n < -1022) {
        // Scale in two steps, keeping 53 bits of headroom so only the last
        // multiplication rounds.
        x *= 0x1p-1022 * 0x1p53;
        n += 1022 - 53;
        if (n < -1022) {
            x *= 0x1p-1022 * 0x1p53;
            n += 1022 - 53;
            if (n < -1022)
                n = -1022;
        }
    }
    return x * Pow2(n);
}

// ---------------------------------------------------------------------------
// Reduction by pi/2.

// 64 bits of 2/pi starting at bit s (bit 1 is the first after the binary
// point); bits before the binary point are 0.
uint64_t TwoOverPiBits(int s)
{
    int i0 = s - 1;
    if (i0 <= -64)
        return 0;
    if (i0 < 0)
        return kTwoOverPiBits[0] >> (-i0);
    int w = i0 / 64;
    int o = i0 % 64;
    uint64_t v = kTwoOverPiBits[w] << o;
    if (o != 0)
        v |= kTwoOverPiBits[w + 1] >> (64 - o);
    return v;
}

// Large arguments (|x| >= 2^20): multiply the 53-bit significand by a
// 256-bit window of 2/pi with exact integer arithmetic.
int ReduceLarge(double ax, DD& r)
{
    uint64_t bits = std::bit_cast<uint64_t>(ax);
    int e = static_cast<int>(bits >> 52) - 1075;
    uint64_t m = (bits & 0x000FFFFFFFFFFFFFULL) | 0x0010000000000000ULL;

    // ax * 2/pi modulo 8 = (m * W mod 2^256) * 2^-253, W = bits e-2 .. e+253.
    uint64_t w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = TwoOverPiBits(e - 2 + 64 * i);
    uint64_t p[4];
    unsigned __int128 carry = 0;
    for (int i = 3; i >= 0; --i) {
        unsigned __int128 t = static_cast<unsigned __int128>(m) * w[i] + carry;
        p[i] = static_cast<uint64_t>(t);
        carry = t >> 64;
    }

    int n = static_cast<int>(p[0] >> 61);
    uint64_t q[6] = {(p[0] << 3) | (p[1] >> 61), (p[1] << 3) | (p[2] >> 61), (p[2] << 3) | (p[3] >> 61),
                     p[3] << 3, 0, 0};
    bool negative = false;
    if (q[0] >> 63) {
        // Round to the nearest quadrant: the fraction becomes f - 1.
        n += 1;
        negative = true;
        unsigned __int128 c = 1;
        for (int i = 3; i >= 0; --i) {
            unsigned __int128 t = static_cast<unsigned __int128>(~q[i]) + c;
            q[i] = static_cast<uint64_t>(t);
            c = t >> 64;
        }
    }

    int wi = 0;
    while (wi < 4 && q[wi] == 0)
        ++wi;
    if (wi == 4) {
        r = {0.0, 0.0};
        return n & 3;
    }
    int lz = std::countl_zero(q[wi]);
    uint64_t hi = q[wi] << lz;
    uint64_t lo = q[wi + 1] << lz;
    if (lz != 0) {
        hi |= q[wi + 1] >> (64 - lz);
        lo |= q[wi + 2] >> (64 - lz);
    }
    // fraction = hi * 2^-(64 wi + lz + 64) + lo * 2^-(64 wi + lz + 128)
    int shift = 64 * wi + lz + 64;
    double a = static_cast<double>(hi & ~0x7FFULL);
    double b = static_cast<double>(hi & 0x7FFULL) + static_cast<double>(lo) * 0x1p-64;
    double scale = ScaleB(1.0, -shift);
    DD f = FastTwoSum(a * scale, b * scale);
    if (negative)
        f = Neg(f);
    r = Mul(f, kPio2);
    return n & 3;
}

// ax = n * pi/2 + r with |r| <= about pi/4; ax finite and positive.
// Returns n modulo 4.
int ReducePio2(double ax, DD& r)
{
    if (ax >= 0x1p20)
        return ReduceLarge(ax, r);
    // Cody-Waite: k < 2^20, so k times each 33-bit piece is exact.
    double k = std::floor(ax * kInvPio2.hi + 0.5);
    double a = ax - k * kPio2_1; // exact
    DD s = TwoSum(a, -(k * kPio2_2));
    DD t = TwoSum(s.hi, -(k * kPio2_3));
    double lo = (s.lo + t.lo) - k * kPio2_3t;
    r = TwoSum(t.hi, lo);
    return static_cast<int>(static_cast<int64_t>(k) & 3);
}

// The series' coefficients past their leading terms, highest first: sine's
// from -1/19! to 1/5!, cosine's from 1/20! to 1/4!.
template <int N>
struct Series
{
    double c[N];
};
constexpr Series<8> kSinTail = {{-1.0 / 121645100408832000.0, 1.0 / 355687428096000.0, -1.0 / 1307674368000.0,
                                 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0}};
constexpr Series<9> kCosTail = {{1.0 / 2432902008176640000.0, -1.0 / 6402373705728000.0, 1.0 / 20922789888000.0,
                                 -1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0,
                                 1.0 / 24.0}};

// The series by Horner's rule in plain double.
template <int N>
double SeriesTail(const Series<N>& s, double z)
{
    double p = s.c[0];
    for (int i = 1; i < N; ++i)
        p = s.c[i] + z * p;
    return p;
}

// sin(r) for |r| <= about pi/4.
DD SinKernel(DD r)
{
    double x = r.hi;
    DD z = TwoProd(x, x);
    z.lo += 2.0 * x * r.lo;
    double zz = z.hi;
    // r^5 (1/5! - r^2/7! + ...), small enough for plain double.
    const double poly = SeriesTail(kSinTail, zz);
    double tail = x * zz * zz * poly;
    DD r3 = Mul(Mul(z, r), kSixth);
    return Add(Add(r, Neg(r3)), tail);
}

// cos(r) for |r| <= about pi/4.
DD CosKernel(DD r)
{
    double x = r.hi;
    DD z = TwoProd(x, x);
    z.lo += 2.0 * x * r.lo;
    double zz = z.hi;
    // r^4 (1/4! - r^2/6! + ...).
    const double poly = SeriesTail(kCosTail, zz);
    double tail = zz * zz * poly;
    DD c = Add(DD{1.0, 0.0}, DD{-0.5 * z.hi, -0.5 * z.lo});
    return Add(c, tail);
}

// atan(y / x) for y, x >= 0, not both 0, both below 2^900, as a double-double.
DD AtanRatio(DD y, DD x)
{
    bool inverted = y.hi > x.hi;
    if (inverted) {
        DD swap = y;
        y = x;
        x = swap;
    }
    // atan(v) = atan(c) + atan((v - c) / (1 + v c)), v = y / x <= 1, c = j/8
    // nearest to v; the reduced argument is (y - c x) / (x + c y).
    int j = static_cast<int>(y.hi / x.hi * 8.0 + 0.5);
    if (j > 8)
        j = 8;
    DD t;
    if (j == 0) {
        t = Div(y, x);
    } else {
        double c = j * 0.125;
        t = Div(Add(y, Neg(Mul(x, c))), Add(x, Mul(y, c)));
    }
    // |t| <= 1/16: the terms after t are small enough for plain double.
    double v = t.hi;
    double z = v * v;
    const double poly = AtanSeriesAfterT(z);
    double tail = v * z * poly;
    DD a = Add(kAtanTable[j], Add(t, tail));
    if (inverted)
        a = Add(kPio2, Neg(a));
    return a;
}

// sqrt(1 - x^2) as a double-double, 0 <= x <= 1.
DD SqrtOneMinusSquare(double x)
{
    DD a = TwoSum(1.0, -x);
    DD b = TwoSum(1.0, x);
    return Sqrt(Mul(a, b));
}

// exp(a) for a finite double-double argument.
double ExpDD(DD a)
{
    if (a.hi > 709.79)
        return kInf;
    if (a.hi < -745.2)
        return 0.0;
    double kd = std::floor(a.hi * kInvLn2x32 + 0.5); // |kd| < 2^16
    int k = static_cast<int>(kd);
    double t = a.hi - kd * kLn2By32_1; // exact
    DD p = TwoProd(kd, kLn2By32_2);
    DD r = TwoSum(t, -p.hi);
    r.lo += a.lo - p.lo;
    r = FastTwoSum(r.hi, r.lo); // |r| <= about ln2/64
    double x = r.hi;
    double poly = 1.0 / 40320.0;
    poly = 1.0 / 5040.0 + x * poly;
    poly = 1.0 / 720.0 + x * poly;
    poly = 1.0 / 120.0 + x * poly;
    poly = 1.0 / 24.0 + x * poly;
    poly = 1.0 / 6.0 + x * poly;
    poly = 0.5 + x * poly;
    double tail = x * x * poly;
    DD e = Add(Add(r, tail), 1.0);
    DD v = Mul(kExp2Table[k & 31], e);
    return ScaleB(Round(v), k >> 5);
}

// log(x) for finite x > 0, as a double-double.
DD LogDD(double x)
{
    int e = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        e = -54;
    }
    uint64_t bits = std::bit_cast<uint64_t>(x);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        e += 1;
    }
    // log(m) = log(c) + 2 atanh(u), u = (m - c) / (m + c), c = j/64 nearest to m.
    int j = static_cast<int>(m * 64.0 + 0.5); // 45 .. 91
    double c = j * 0x1p-6;
    double num = m - c; // exact
    DD u = Div(DD{num, 0.0}, TwoSum(m, c));
    double z = u.hi * u.hi;
    double poly = 1.0 / 11.0;
    poly = 1.0 / 9.0 + z * poly;
    poly = 1.0 / 7.0 + z * poly;
    poly = 1.0 / 5.0 + z * poly;
    poly = 1.0 / 3.0 + z * poly;
    double tail = 2.0 * u.hi * z * poly;
    DD l = Add(DD{2.0 * u.hi, 2.0 * u.lo}, tail);
    DD ec = Mul(kLn2, static_cast<double>(e));
    return Add(Add(ec, kLogTable[j - 45]), l);
}

bool IsSignalingNaN(double x)
{
    uint64_t bits = std::bit_cast<uint64_t>(x);
    return (bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL && (bits & 0x000FFFFFFFFFFFFFULL) != 0 &&
           (bits & 0x0008000000000000ULL) == 0;
}

bool IsInteger(double y)
{
    return std::fabs(y) >= 0x1p52 || std::floor(y) == y;
}

bool IsOddInteger(double y)
{
    double ay = std::fabs(y);
    if (ay >= 0x1p53 || std::floor(y) != y)
        return false;
    return (static_cast<int64_t>(ay) & 1) != 0;
}

} // namespace

double Z_Sin(double x)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? x + x : kNaN;
    double ax = std::fabs(x);
    if (ax < 0x1p-26)
        return x;
    DD r{ax, 0.0};
    int n = 0;
    if (ax > 0x1.921fb54442d18p-1)
        n = ReducePio2(ax, r);
    DD s = (n & 1) ? CosKernel(r) : SinKernel(r);
    double v = Round(s);
    if (n & 2)
        v = -v;
    return x < 0 ? -v : v;
}

double Z_Cos(double x)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? x + x : kNaN;
    double ax = std::fabs(x);
    if (ax < 0x1p-27)
        return 1.0;
    DD r{ax, 0.0};
    int n = 0;
    if (ax > 0x1.921fb54442d18p-1)
        n = ReducePio2(ax, r);
    DD s = (n & 1) ? SinKernel(r) : CosKernel(r);
    double v = Round(s);
    if (n == 1 || n == 2)
        v = -v;
    return v;
}

void Z_SinCos(double x, double* sinOut, double* cosOut)
{
    const double ax = std::fabs(x);
    if (!std::isfinite(x) || ax < 0x1p-26) {
        *sinOut = Z_Sin(x);
        *cosOut = Z_Cos(x);
        return;
    }
    DD r{ax, 0.0};
    int n = 0;
    if (ax > 0x1.921fb54442d18p-1)
        n = ReducePio2(ax, r);
    const DD sk = SinKernel(r), ck = CosKernel(r);
    double s = Round((n & 1) ? ck : sk);
    if (n & 2)
        s = -s;
    *sinOut = x < 0 ? -s : s;
    double c = Round((n & 1) ? sk : ck);
    if (n == 1 || n == 2)
        c = -c;
    *cosOut = c;
}

namespace {

// sin and cos of r in plain double, |r| <= about pi/4: the kernels' series
// without the double-double steps, within a few units in the last place.
void PlainSinCosKernel(double r, double* sinOut, double* cosOut)
{
    const double z = r * r;
    const double sp = -1.0 / 6.0 + z * SeriesTail(kSinTail, z);
    *sinOut = r + r * z * sp;
    const double cp = SeriesTail(kCosTail, z);
    *cosOut = (1.0 - 0.5 * z) + z * z * cp;
}

// Rounds v, known within 2^-44 of its size from the exact value, to float
// when every double that close rounds to the same float (rounding to nearest
// is monotonic, so the two ends of the interval settle it): the float of any
// result within that distance, the double-double one's among them.
bool RoundToFloatSafely(double v, float* out)
{
    const double d = std::fabs(v) * 0x1p-44;
    const float lo = static_cast<float>(v - d);
    if (lo != static_cast<float>(v + d))
        return false;
    *out = lo;
    return true;
}

// atan(y / x) for 0 < y, x below 2^900 in plain double, the steps of
// AtanRatio without their double-double parts: within a few units in the
// last place of the double result (the reduced argument's cancellation
// loses only absolute accuracy, against a result of at least atan(1/8)).
double PlainAtanRatio(double y, double x)
{
    const bool inverted = y > x;
    if (inverted) {
        const double swap = y;
        y = x;
        x = swap;
    }
    int j = static_cast<int>(y / x * 8.0 + 0.5);
    if (j > 8)
        j = 8;
    double t;
    if (j == 0) {
        t = y / x;
    } else {
        const double c = j * 0.125;
        t = (y - x * c) / (x + y * c);
    }
    const double z = t * t;
    const double poly = AtanSeriesAfterT(z);
    const double a = kAtanTable[j].hi + (t + t * z * poly);
    return inverted ? kPio2.hi - a : a;
}

// sqrt(1 - x^2) in plain double, 0 <= x < 1 (1 - x is exact from 1/2 on).
double PlainSqrtOneMinusSquare(double x) { return std::sqrt((1.0 - x) * (1.0 + x)); }

}  // namespace

void Z_SinCosF(float x, float* sinOut, float* cosOut) { Z_SinCosToFloat(x, sinOut, cosOut); }

void Z_SinCosToFloat(double x, float* sinOut, float* cosOut)
{
    // Plain double arithmetic (a few double ulps from the exact values, far
    // inside the rounding test's margin) gives the float of the double-double
    // result unless that result lies close to a rounding boundary between two
    // floats; then, and outside the plain path's range, the double-double one.
    const double ax = std::fabs(x);
    if (ax >= 0x1p-26 && ax < 0x1p19) {
        DD r{ax, 0.0};
        int n = 0;
        if (ax > 0x1.921fb54442d18p-1)
            n = ReducePio2(ax, r);
        double sk = 0.0, ck = 0.0;
        PlainSinCosKernel(r.hi + r.lo, &sk, &ck);
        double s = (n & 1) ? ck : sk;
        if (n & 2)
            s = -s;
        if (x < 0)
            s = -s;
        double c = (n & 1) ? sk : ck;
        if (n == 1 || n == 2)
            c = -c;
        if (RoundToFloatSafely(s, sinOut) && RoundToFloatSafely(c, cosOut))
            return;
    }
    double s = 0.0, c = 0.0;
    Z_SinCos(x, &s, &c);
    *sinOut = static_cast<float>(s);
    *cosOut = static_cast<float>(c);
}

float Z_SinF(float x)
{
    float s = 0.0f, c = 0.0f;
    Z_SinCosF(x, &s, &c);
    return s;
}

float Z_CosF(float x)
{
    float s = 0.0f, c = 0.0f;
    Z_SinCosF(x, &s, &c);
    return c;
}

double Z_Tan(double x)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? x + x : kNaN;
    double ax = std::fabs(x);
    if (ax < 0x1p-27)
        return x;
    DD r{ax, 0.0};
    int n = 0;
    if (ax > 0x1.921fb54442d18p-1)
        n = ReducePio2(ax, r);
    DD s = SinKernel(r);
    DD c = CosKernel(r);
    double v = (n & 1) ? -Round(Div(c, s)) : Round(Div(s, c));
    return x < 0 ? -v : v;
}

double Z_Atan(double x)
{
    if (std::isnan(x))
        return x + x;
    double ax = std::fabs(x);
    if (ax < 0x1p-27)
        return x;
    double v;
    if (ax > 0x1p60)
        v = Round(Add(kPio2, -1.0 / ax)); // atan(x) = pi/2 - 1/x + ...
    else
        v = Round(AtanRatio(DD{ax, 0.0}, DD{1.0, 0.0}));
    return x < 0 ? -v : v;
}

double Z_Atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (y == 0.0)
        return std::signbit(x) ? std::copysign(kPi.hi, y) : y;
    if (x == 0.0)
        return std::copysign(kPio2.hi, y);
    if (std::isinf(x)) {
        if (std::isinf(y))
            return std::copysign(x > 0 ? Round(Mul(kPio2, 0.5)) : Round(Mul(kPio2, 1.5)), y);
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi.hi, y);
    }
    if (std::isinf(y))
        return std::copysign(kPio2.hi, y);

    double ax = std::fabs(x);
    double ay = std::fabs(y);
    int ex = std::ilogb(ax);
    int ey = std::ilogb(ay);
    DD a;
    if (ey - ex > 60) {
        a = Add(kPio2, -(ax / ay));
    } else if (ex - ey > 60) {
        if (x > 0)
            return std::copysign(ay / ax, y); // atan(v) = v for tiny v
        a = DD{ay / ax, 0.0};
    } else {
        a = AtanRatio(DD{ScaleB(ay, -ex), 0.0}, DD{ScaleB(ax, -ex), 0.0});
    }
    if (x < 0)
        a = Add(kPi, Neg(a));
    return std::copysign(Round(a), y);
}

double Z_Asin(double x)
{
    if (std::isnan(x))
        return x + x;
    double ax = std::fabs(x);
    if (ax > 1.0)
        return kNaN;
    if (ax < 0x1p-26)
        return x;
    double v;
    if (ax == 1.0)
        v = kPio2.hi;
    else
        v = Round(AtanRatio(DD{ax, 0.0}, SqrtOneMinusSquare(ax)));
    return x < 0 ? -v : v;
}

double Z_Acos(double x)
{
    if (std::isnan(x))
        return x + x;
    double ax = std::fabs(x);
    if (ax > 1.0)
        return kNaN;
    if (x == 1.0)
        return 0.0;
    if (x == -1.0)
        return kPi.hi;
    if (ax < 0x1p-60)
        return Round(Add(kPio2, -x));
    DD a = AtanRatio(SqrtOneMinusSquare(ax), DD{ax, 0.0});
    if (x < 0)
        a = Add(kPi, Neg(a));
    return Round(a);
}

double Z_Exp(double x)
{
    if (std::isnan(x))
        return x + x;
    if (std::isinf(x))
        return x > 0 ? x : 0.0;
    return ExpDD(DD{x, 0.0});
}

double Z_Log(double x)
{
    if (std::isnan(x))
        return x + x;
    if (x < 0)
        return kNaN;
    if (x == 0)
        return -kInf;
    if (std::isinf(x))
        return x;
    return Round(LogDD(x));
}

double Z_Pow(double x, double y)
{
    // A signalling NaN is not swallowed by the rules below (as in the C
    // library): it gives a quiet NaN.
    if (IsSignalingNaN(x) || IsSignalingNaN(y))
        return x + y;
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    double ax = std::fabs(x);
    if (std::isinf(y)) {
        if (ax == 1.0)
            return 1.0;
        return ((ax < 1.0) == (y < 0)) ? kInf : 0.0;
    }
    bool odd = IsOddInteger(y);
    if (x == 0.0) {
        if (y < 0)
            return odd ? std::copysign(kInf, x) : kInf;
        return odd ? x : 0.0;
    }
    if (std::isinf(x)) {
        double v = (y < 0) ? 0.0 : kInf;
        return (x < 0 && odd) ? -v : v;
    }
    bool negative = false;
    if (x < 0) {
        if (!IsInteger(y))
            return kNaN;
        negative = odd;
    }
    if (y == 1.0)
        return x;
    double v;
    if (ax == 1.0) {
        v = 1.0;
    } else if (std::fabs(y) >= 0x1p64) {
        v = ((ax > 1.0) == (y > 0)) ? kInf : 0.0;
    } else {
        v = ExpDD(Mul(LogDD(ax), y));
    }
    return negative ? -v : v;
}

// The inverse functions' float forms: as the sine's, the plain double result
// when every double near it rounds to the same float, otherwise (and at the
// edges of each domain) the double form's result rounded.
float Z_AsinF(float x)
{
    const double ax = std::fabs(static_cast<double>(x));
    if (ax >= 0x1p-26 && ax < 1.0) {
        float v;
        if (RoundToFloatSafely(PlainAtanRatio(ax, PlainSqrtOneMinusSquare(ax)), &v))
            return x < 0 ? -v : v;
    }
    return static_cast<float>(Z_Asin(x));
}

float Z_AcosF(float x) { return Z_AcosToFloat(x); }

float Z_AcosToFloat(double x)
{
    const double ax = std::fabs(x);
    if (ax >= 0x1p-26 && ax < 1.0) {
        double a = PlainAtanRatio(PlainSqrtOneMinusSquare(ax), ax);
        if (x < 0)
            a = kPi.hi - a;
        float v;
        if (RoundToFloatSafely(a, &v))
            return v;
    }
    return static_cast<float>(Z_Acos(x));
}

float Z_AtanF(float x)
{
    const double ax = std::fabs(static_cast<double>(x));
    if (ax >= 0x1p-26 && ax <= 0x1p60) {
        float v;
        if (RoundToFloatSafely(PlainAtanRatio(ax, 1.0), &v))
            return x < 0 ? -v : v;
    }
    return static_cast<float>(Z_Atan(x));
}

float Z_Atan2F(float y, float x) { return Z_Atan2ToFloat(y, x); }

float Z_Atan2ToFloat(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    // Both within 2^-900..2^900, where the steps neither overflow nor lose
    // bits to underflow, and within 2^60 of each other in size.
    if (ax >= 0x1p-900 && ay >= 0x1p-900 && ax <= 0x1p900 && ay <= 0x1p900 && ay <= ax * 0x1p60 &&
        ax <= ay * 0x1p60) {
        double a = PlainAtanRatio(ay, ax);
        if (x < 0)
            a = kPi.hi - a;
        float v;
        if (RoundToFloatSafely(a, &v))
            return y < 0 ? -v : v;
    }
    return static_cast<float>(Z_Atan2(y, x));
}
