// 16.16 fixed point and the tenth-degree trigonometric table.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_ByteOrder.h"

namespace {

TEST(Z_FixedTest, MulShiftsArithmeticallyAndKeepsLow32Bits)
{
    struct Case {
        int32_t a, b, expected;
    };
    const Case cases[] = {
        {65536, 65536, 65536},
        {1, 1, 0},
        {-1, 1, -1}, // towards minus infinity, not towards zero
        {-65536, 32768, -32768},
        {-1, -1, 0},
        {-3, 65535, -3},
        {98304, -98304, -147456}, // 1.5 * -1.5 = -2.25
        {0x7FFFFFFF, 0x7FFFFFFF, -65536},  // low 32 bits of 0x3FFFFFFF0000
        {INT32_MIN, INT32_MIN, 0},         // 2^62 >> 16 = 2^46, low 32 bits 0
        {INT32_MIN, 65536, INT32_MIN},
        {0x10000 * 200, 0x10000 * 20, 0x10000 * 4000},
        {0x40000000, 0x40000, 0},          // 16384 * 4 wraps to 0
        {0x40000000, 0x20000, INT32_MIN},  // 16384 * 2 wraps negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z_FixedMul(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

TEST(Z_FixedTest, DivTruncatesTowardsZeroAndGuardsZero)
{
    struct Case {
        int32_t a, b, expected;
    };
    const Case cases[] = {
        {65536, 131072, 32768},
        {-1, 131072, 0}, // -0.5 truncated towards zero
        {1, 1, 65536},
        {-65536, 131072, -32768},
        {-3, 2, -98304},
        {7, -2, -229376},
        {-196608, -65536, 196608},
        {65536, 0, 0}, // a zero divisor gives 0
        {0, 0, 0},
        {INT32_MIN, 0, 0},
        {INT32_MIN, -1, 0},        // -2^47 / -1 = 2^47, low 32 bits 0
        {0x7FFFFFFF, 1, -65536},    // low 32 bits of 0x7FFFFFFF0000
        {65536, 196608, 21845},   // 1 / 3
        {-65536, 196608, -21845},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z_FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(Z_FixedTest, ToFixedTruncatesAfterAddingAHalf)
{
    struct Case {
        double x;
        int32_t expected;
    };
    const Case cases[] = {
        {0.5, 32768},
        {1.0, 65536},
        {-1.0, -65535},        // -65535.5 truncated towards zero
        {1.5 / 65536, 2},      // 2.0
        {0.49 / 65536, 0},
        {-1.5 / 65536, -1},    // -1.0 truncated
        {-0.7 / 65536, 0},     // -0.2 truncated towards zero
        {-2.6 / 65536, -2},    // -2.1 truncated towards zero
        {static_cast<double>(3.14159274f), 205887},
        {static_cast<double>(6.28318548f), 411775},
        {40000.0, INT32_MAX},  // saturates
        {-40000.0, INT32_MIN},
        {-32768.0, -2147483647}, // -2147483647.5 truncated towards zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z_ToFixed(c.x), c.expected) << c.x;
    static_assert(Z_ToFixed(0.25) == 16384);
    EXPECT_FLOAT_EQ(Z_FixedToFloat(-98304), -1.5f);
}


class TrigTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Z_InitTrigTables(); }
};

TEST_F(TrigTableTest, CheckValuesHoldBitForBit)
{
    struct Case {
        int32_t tenths;
        uint32_t sinBits;
    };
    const Case cases[] = {
        {0, 0x00000000u},  {10, 0x3C8EF85Au},  {100, 0x3E31D0D6u}, {450, 0x3F3504DBu},
        {900, 0x3F800000u}, {2700, 0xBF800000u}, {1800, 0xB8029693u}, {1, 0x3AE4C381u},
        {3599, 0xBAC79A27u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Z_FloatBits(Z_SinTenths(c.tenths)), c.sinBits) << c.tenths;

    const float* table = Z_TrigTable();
    EXPECT_EQ(Z_FloatBits(table[4499]), 0x3F7FFFEFu);
    // The accumulated angle makes sin(180) and cos(270) small but not zero.
    EXPECT_NEAR(Z_SinTenths(1800), -3.11e-5f, 0.01e-5f);
    EXPECT_EQ(Z_FloatBits(Z_CosTenths(2700)), 0x3969677Au);
    EXPECT_NEAR(Z_CosTenths(2700), 0.000222f, 0.000001f);
    EXPECT_EQ(Z_CosTenths(0), 1.0f);
    EXPECT_EQ(Z_FloatBits(Z_CosTenths(2700)), Z_FloatBits(table[3600]));
}

TEST_F(TrigTableTest, WholeTableMatchesTheFixedRule)
{
    // FNV-1a of the 4500 entries' bits (little-endian), computed independently
    // with exact arithmetic: the float angle accumulator, the exact product of
    // the two floats, the sine rounded to double and then to float.
    const float* table = Z_TrigTable();
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int k = 0; k < Z_TRIG_TABLE_SIZE; ++k) {
        uint32_t b = Z_FloatBits(table[k]);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xFFu;
            h *= 0x100000001b3ULL;
        }
    }
    EXPECT_EQ(h, 0xcf1b2638cdcec7d1ULL);
}

TEST_F(TrigTableTest, IndexNormalisation)
{
    struct Case {
        int32_t a, same;
    };
    const Case cases[] = {
        {-1, 3599}, {-3600, 0}, {-3601, 3599}, {3600, 0}, {3601, 1}, {7299, 99},
        {INT32_MIN, 2752}, {INT32_MAX, static_cast<int32_t>(2147483647u % 3600u)}, {-900, 2700},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Z_FloatBits(Z_SinTenths(c.a)), Z_FloatBits(Z_SinTenths(c.same))) << c.a;
        EXPECT_EQ(Z_FloatBits(Z_CosTenths(c.a)), Z_FloatBits(Z_CosTenths(c.same))) << c.a;
    }
    // The cosine table is the sine array shifted by 90 degrees.
    for (int32_t a = 0; a < 3600; a += 37)
        EXPECT_EQ(Z_FloatBits(Z_CosTenths(a)), Z_FloatBits(Z_TrigTable()[a + 900])) << a;
}

TEST_F(TrigTableTest, SecondInitLeavesTheTableUnchanged)
{
    float before[Z_TRIG_TABLE_SIZE];
    for (int k = 0; k < Z_TRIG_TABLE_SIZE; ++k)
        before[k] = Z_TrigTable()[k];
    Z_InitTrigTables();
    for (int k = 0; k < Z_TRIG_TABLE_SIZE; ++k)
        ASSERT_EQ(Z_FloatBits(Z_TrigTable()[k]), Z_FloatBits(before[k])) << k;
}

} // namespace
