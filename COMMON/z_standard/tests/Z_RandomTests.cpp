// Z_Random against a separately written reference of the 1998 generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "z_standard/Z_Random.h"

namespace {

// The 1998 reference generator, written the plain way: an index into the
// state, all 624 words regenerated at once.
class ReferenceMT {
public:
    explicit ReferenceMT(uint32_t seed)
    {
        mt[0] = seed | 1u; // the engine forces the seed odd
        // Each word is the previous one times 69069 modulo 2^32. Odd times odd stays odd, so no
        // word can become 0; an even seed of 0 would have left the whole state zero.
        for (int i = 1; i < 624; ++i)
            mt[i] = 69069u * mt[i - 1];
        // Marks the block as used up, so the first Next regenerates before it returns anything.
        mti = 624;
    }
    uint32_t Next()
    {
        // Indexed by the low bit of y: the constant is mixed in when that bit is 1, and nothing
        // when it is 0.
        static const uint32_t mag01[2] = {0u, 0x9908B0DFu};
        if (mti >= 624) {
            int kk;
            uint32_t y;
            // For the first 227 words the partner 397 places ahead still holds its old value. Each
            // y joins the top bit of one word with the low 31 bits of the next.
            for (kk = 0; kk < 624 - 397; ++kk) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
                mt[kk] = mt[kk + 397] ^ (y >> 1) ^ mag01[y & 1u];
            }
            // From here the partner index wraps and refers to words already renewed in this pass:
            // kk = 227 reads mt[0]. The ascending order is therefore part of the algorithm.
            for (; kk < 623; ++kk) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
                mt[kk] = mt[kk + (397 - 624)] ^ (y >> 1) ^ mag01[y & 1u];
            }
            // The last word takes its low bits from mt[0], which is already the new value.
            y = (mt[623] & 0x80000000u) | (mt[0] & 0x7FFFFFFFu);
            mt[623] = mt[396] ^ (y >> 1) ^ mag01[y & 1u];
            mti = 0;
        }
        uint32_t y = mt[mti++];
        // Tempering works on a copy, so the stored state is not changed by it. The four steps must
        // keep this order.
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    uint32_t mt[624];
    int mti;
};

TEST(Z_RandomTest, MatchesTheReferenceForSeveralSeeds)
{
    const uint32_t seeds[] = {1u, 4357u, 12345u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu, 2u};
    for (uint32_t seed : seeds) {
        Z_Random r;
        r.Seed(seed);
        ReferenceMT ref(seed);
        // 2513 draws use up four full blocks and 17 words of a fifth, so several regenerations are
        // compared and not just the first.
        for (int i = 0; i < 624 * 4 + 17; ++i)
            ASSERT_EQ(r.Next(), ref.Next()) << "seed " << seed << " draw " << i;
    }
}

TEST(Z_RandomTest, KnownOutputsOfThe1998Seeding)
{
    // The published first outputs of the 1998 generator seeded with 4357.
    Z_Random r;
    // These literals do not depend on the reference class, and the test above compares the two for
    // this same seed, so together they tie the reference to known numbers as well.
    r.Seed(4357);
    const uint32_t expected[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    for (uint32_t e : expected)
        EXPECT_EQ(r.Next(), e);
}

TEST(Z_RandomTest, ConstructionSeedsWith12345AndEvenSeedsEqualTheNextOdd)
{
    Z_Random constructed;
    Z_Random even;
    // The low bit is forced on, so 12344 becomes 12345 and gives the stream of a newly constructed
    // generator.
    even.Seed(12344);
    ReferenceMT ref(12345);
    EXPECT_EQ(constructed.m_Count, 0);
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = ref.Next();
        ASSERT_EQ(constructed.Next(), v) << i;
        ASSERT_EQ(even.Next(), v) << i;
    }
}

TEST(Z_RandomTest, DrawCounter)
{
    Z_Random r;
    r.Seed(99);
    EXPECT_EQ(r.m_Count, 0);
    r.Next();
    EXPECT_EQ(r.m_Count, 1); // the draw that regenerates counts
    // With the draw above this makes 624, exactly one block, and no word is left.
    for (int i = 1; i < 624; ++i)
        r.Next();
    EXPECT_EQ(r.m_Count, 624);
    EXPECT_EQ(r.m_Left, 0);
    r.Next();
    EXPECT_EQ(r.m_Count, 625); // the second regeneration
    // The regenerating draw takes one of the 624 new words itself.
    EXPECT_EQ(r.m_Left, 623);
    r.Seed(99);
    EXPECT_EQ(r.m_Count, 0);
    // Seeding fills the state but leaves regeneration to the next draw, which finds no words left.
    EXPECT_EQ(r.m_Left, 0);
    // Past 2^31 - 1 draws the counter wraps (defined, through negative values).
    r.m_Count = INT32_MAX;
    r.Next();
    EXPECT_EQ(r.m_Count, INT32_MIN);
    r.m_Count = -1;
    r.Next();
    EXPECT_EQ(r.m_Count, 0);
}

TEST(Z_RandomTest, WhichCallsDraw)
{
    struct Case {
        const char* what;
        int draws;
        // Each call must advance the reference as often as it expects the generator to draw;
        // otherwise the comparison after it falls out of step.
        void (*call)(Z_Random&, ReferenceMT&);
    };
    const Case cases[] = {
        {"NextMod(0) gives 0 without a draw", 0,
         [](Z_Random& r, ReferenceMT&) { EXPECT_EQ(r.NextMod(0), 0u); }},
        {"NextMod(1) gives 0 with a draw", 1,
         [](Z_Random& r, ReferenceMT& ref) {
             ref.Next();
             EXPECT_EQ(r.NextMod(1), 0u);
         }},
        {"NextMod(n) is the plain remainder", 1,
         [](Z_Random& r, ReferenceMT& ref) { EXPECT_EQ(r.NextMod(1000), ref.Next() % 1000u); }},
        {"NextRange(7, 7) gives 7 without a draw", 0,
         [](Z_Random& r, ReferenceMT&) { EXPECT_EQ(r.NextRange(7, 7), 7); }},
        {"NextRange(0, -1) has n = 0: 0 without a draw", 0,
         [](Z_Random& r, ReferenceMT&) { EXPECT_EQ(r.NextRange(0, -1), 0); }},
        {"NextRange(-3, 3) draws once", 1,
         [](Z_Random& r, ReferenceMT& ref) {
             // The count is 3 - (-3) + 1 = 7, so the remainder 0 to 6 is shifted down by 3.
             EXPECT_EQ(r.NextRange(-3, 3), -3 + static_cast<int32_t>(ref.Next() % 7u));
         }},
        {"NextRange over the whole 32-bit range", 1,
         [](Z_Random& r, ReferenceMT& ref) {
             // n wraps to 0: NextMod(0) gives 0 without a draw.
             EXPECT_EQ(r.NextRange(INT32_MIN, INT32_MAX), INT32_MIN);
             // Here n is 0xFFFFFFFF, one short of wrapping. The sum is formed unsigned and then
             // converted, since a signed offset could overflow.
             EXPECT_EQ(r.NextRange(INT32_MIN, INT32_MAX - 1),
                       static_cast<int32_t>(0x80000000u + ref.Next() % 0xFFFFFFFFu));
         }},
        {"NextFloat(2, 2) gives 2 and still draws", 1,
         [](Z_Random& r, ReferenceMT& ref) {
             ref.Next();
             EXPECT_EQ(r.NextFloat(2.0f, 2.0f), 2.0f);
         }},
        {"NextFloat draws once", 1,
         [](Z_Random& r, ReferenceMT& ref) {
             double n = ref.Next();
             // The width 3 is scaled by the output over the largest 32-bit value, in double, and
             // narrowed to float at the end. Another order of operations could round differently
             // and fail the exact comparison.
             float expected = static_cast<float>(-1.0 + (n * 3.0) / 4294967295.0);
             EXPECT_EQ(r.NextFloat(-1.0f, 2.0f), expected);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Z_Random r;
        r.Seed(2024);
        ReferenceMT ref(2024);
        // Starts each case in the middle of a block, with a count of 5 that the check below builds
        // on.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(r.Next(), ref.Next());
        c.call(r, ref);
        EXPECT_EQ(r.m_Count, 5 + c.draws);
        // Whatever the call drew, the streams are still in step.
        EXPECT_EQ(r.Next(), ref.Next());
    }
}

TEST(Z_RandomTest, RangesStayWithinBothEnds)
{
    Z_Random r;
    r.Seed(7);
    bool seen[7] = {};
    for (int i = 0; i < 10000; ++i) {
        int32_t v = r.NextRange(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        // Maps -3 to 3 onto 0 to 6. The seed is fixed, so whether each value turns up does not
        // vary between runs.
        seen[v + 3] = true;
        float f = r.NextFloat(-2.5f, 10.0f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LE(f, 10.0f);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
}

TEST(Z_RandomTest, NextFloatEndsAreExact)
{
    // An output of 0 gives lo; the largest output gives hi. Find both in the
    // reference stream of some seed is impractical, so check the arithmetic
    // on a generator whose next tempered word is forced.
    struct Case {
        uint32_t word; // tempered value wanted
        float lo, hi, expected;
    };
    // The middle word gives 2147483648 / 4294967295, a hair above one half, which rounds to
    // exactly 0.5 as a float.
    const Case cases[] = {
        {0u, -3.0f, 5.0f, -3.0f},
        {0xFFFFFFFFu, -3.0f, 5.0f, 5.0f},
        {0x80000000u, 0.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // Tempering is a bijection: find the untempered word by inverting it.
        uint32_t y = c.word;
        // The steps are undone last to first. A shift of 18 is more than half the word, so
        // applying it again cancels it; in the next line the changed bits start at 17 and a shift
        // by 15 pushes them out.
        y ^= y >> 18;
        y ^= (y << 15) & 0xEFC60000u;
        uint32_t x = y;
        // The low 7 bits are right from the start, and each round makes 7 more right, enough for
        // all 32.
        for (int i = 0; i < 5; ++i)
            x = y ^ ((x << 7) & 0x9D2C5680u);
        y = x;
        x = y;
        // The same from the top, 11 bits per round: 11, 22, then the whole word.
        for (int i = 0; i < 3; ++i)
            x = y ^ (x >> 11);
        ASSERT_EQ(Z_Random::Temper(x), c.word);

        Z_Random r;
        r.Seed(1);
        // The forced word has to be stored after this draw, because the regeneration would
        // overwrite it.
        r.Next(); // regenerates; the next draw tempers state word 1
        r.m_State[1] = x;
        EXPECT_EQ(r.NextFloat(c.lo, c.hi), c.expected) << c.word;
    }
}

TEST(Z_RandomTest, NeverSeededGeneratorFallsBackTo4357)
{
    Z_Random r;
    // The state seeded by the constructor is discarded: a negative count makes Next seed first.
    // The second draw shows that this happens once and the stream then goes on.
    r.m_Left = -1; // as if never seeded
    ReferenceMT ref(4357);
    EXPECT_EQ(r.Next(), ref.Next());
    EXPECT_EQ(r.Next(), ref.Next());
}

TEST(Z_RandomTest, CopiesContinueIndependently)
{
    Z_Random a;
    a.Seed(31337);
    for (int i = 0; i < 100; ++i)
        a.Next();
    Z_Random b(a);
    Z_Random c;
    c = a;
    // The copies start 100 draws in, so 1000 more cross a regeneration. Drawing in turn would
    // reveal a position or state shared between the objects.
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = a.Next();
        ASSERT_EQ(b.Next(), v);
        ASSERT_EQ(c.Next(), v);
    }
    EXPECT_EQ(b.m_Count, a.m_Count);
}

TEST(Z_RandomTest, NamedStreams)
{
    const char* names[] = {"gInitRand", "gAIRand",    "gBuildingRand", "gMiscRand",  "gHorseRand",
                           "gObjectRand", "gProjectileRand", "gUnitRand", "gWeatherRand", "gMagicRand",
                           "gModelRand", "gModelRand2", "gRand"};
    Z_Random* streams[] = {&gInitRand,  &gAIRand,   &gBuildingRand, &gMiscRand,  &gHorseRand,
                           &gObjectRand, &gProjectileRand, &gUnitRand, &gWeatherRand, &gMagicRand,
                           &gModelRand, &gModelRand2, &gRand};
    const Z_RandomStream* table = Z_RandomStreams();
    for (int i = 0; i < Z_RANDOM_STREAM_COUNT; ++i) {
        EXPECT_STREQ(table[i].name, names[i]);
        EXPECT_EQ(table[i].stream, streams[i]);
        // The first ten formats are the stream name plus a number. The entry at 10 breaks the
        // pattern and the last two are null, so code that prints the counts must test for null
        // first.
        if (i < 10) {
            EXPECT_EQ(std::string(table[i].logFormat), std::string(names[i]) + " %d");
        }
    }
    EXPECT_STREQ(table[10].logFormat, "ModelRandCount %d");
    EXPECT_EQ(table[11].logFormat, nullptr);
    EXPECT_EQ(table[12].logFormat, nullptr);

    // Constructed before main, seeded with 12345.
    for (Z_Random* s : streams)
        s->Next();
    // Gives all the streams the same seed, so each one starts with the same three numbers. The
    // draws just before make sure there is a count to reset.
    Z_SeedRandomStreams(0xC0FFEEu);
    ReferenceMT ref(0xC0FFEEu);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(ref.Next());
    for (Z_Random* s : streams) {
        EXPECT_EQ(s->m_Count, 0);
        for (uint32_t e : expected)
            EXPECT_EQ(s->Next(), e);
    }
}

} // namespace
