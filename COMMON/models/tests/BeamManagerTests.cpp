// Beam chains: the pool limit, extending, trimming to the kind's maximum,
// the ageing of colour and width along the chain, and release callbacks.
#include "models/BeamManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class BeamManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BeamKind kind;
        kind.key0 = {1.0f, 1.0f, 1.0f, 1.0f, 2.0f};
        kind.end = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        kind.maxSegments = 10;
        kind.defaultLife = 4.0f;
        BeamKind keyed = kind;
        keyed.k1 = 2;
        keyed.key1 = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
        ASSERT_TRUE(beams.Init({kind, keyed}));
    }
    // A chain built the way a projectile builds it: extend, then update.
    BeamSegment* Trail(uint32_t kind, int segments)
    {
        BeamSegment* s = beams.Create(kind, Z_Vector(0, 0, 0), nullptr, 0, 0, 1.0f);
        for (int i = 1; i <= segments; ++i) {
            s = beams.Extend(s, Z_Vector(static_cast<float>(i), 0, 0), 0);
            beams.Update();
        }
        return s;
    }

    // Three segments with right-angle turns, in the x-y plane.
    BeamSegment* Bent(uint32_t kind)
    {
        const Z_Vector points[] = {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
        BeamSegment* s = beams.Create(kind, Z_Vector(0, 0, 0), nullptr, 0, 0, 1.0f);
        for (const Z_Vector& p : points) {
            s = beams.Extend(s, p, 0);
            beams.Update();
        }
        return s;
    }
    // Every triangle of the batch turns its front to the eye.
    void ExpectFacing(const Z_Vector& eye)
    {
        const BeamVertex* v = beams.GetVertices();
        const uint16_t* index = beams.GetIndices();
        for (uint32_t t = 0; t + 2 < beams.GetIndexCount(); t += 3) {
            const BeamVertex& a = v[index[t]];
            const BeamVertex& b = v[index[t + 1]];
            const BeamVertex& c = v[index[t + 2]];
            const Z_Vector pa(a.x, a.y, a.z), pb(b.x, b.y, b.z), pc(c.x, c.y, c.z);
            Z_Vector normal;
            normal.Cross(pb - pa, pc - pa);
            EXPECT_GE(normal.Dot(eye - (pa + pb + pc) * (1.0f / 3.0f)), 0.0f) << "triangle " << t / 3;
        }
    }

    BeamManager beams;
};

TEST_F(BeamManagerTest, ThePoolHoldsFourHundredSegments)
{
    for (uint32_t i = 0; i < BeamManager::kPoolSize; ++i)
        ASSERT_NE(beams.Create(0, Z_Vector(), nullptr, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(beams.Create(0, Z_Vector(), nullptr, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(beams.Create(7, Z_Vector(), nullptr, 0, 0, 1.0f), nullptr);  // no such kind
    beams.ReleaseAll();
    EXPECT_EQ(beams.GetFreeCount(), BeamManager::kPoolSize);
}

TEST_F(BeamManagerTest, ExtendingAFreshChainMovesItsEndThenAddsSegments)
{
    BeamSegment* s = beams.Create(0, Z_Vector(0, 0, 0), nullptr, 0, 0, -1.0f);
    EXPECT_EQ(s->lifeMs, 4000u);  // a negative life takes the kind's default
    EXPECT_EQ(beams.Extend(s, Z_Vector(1, 0, 0), 5), s);
    EXPECT_EQ(beams.GetActiveCount(), 1u);
    BeamSegment* head = beams.Extend(s, Z_Vector(2, 0, 0), 6);
    ASSERT_NE(head, s);
    EXPECT_EQ(head->older, s);
    EXPECT_FLOAT_EQ(head->olderPoint.x, 1.0f);
    EXPECT_FLOAT_EQ(head->newerPoint.x, 2.0f);
    EXPECT_EQ(beams.GetActiveCount(), 2u);
}

uint32_t sEnded = 0;

TEST_F(BeamManagerTest, AChainLongerThanItsMaximumLosesItsOldestSegment)
{
    sEnded = 0;
    BeamSegment* s = beams.Create(0, Z_Vector(0, 0, 0), [](uint32_t, BeamSegment*) { ++sEnded; }, 0, 0, 1.0f);
    s = beams.Extend(s, Z_Vector(1, 0, 0), 0);
    for (int i = 2; i <= 11; ++i)
        s = beams.Extend(s, Z_Vector(static_cast<float>(i), 0, 0), 0);
    ASSERT_EQ(beams.GetActiveCount(), 11u);
    beams.Update();
    EXPECT_EQ(beams.GetActiveCount(), 10u);
    EXPECT_EQ(sEnded, 1u);
}

TEST_F(BeamManagerTest, ColourAndWidthRunFromTheNewestKeyToTheEndValues)
{
    // Without keys 1 and 2: straight from key 0 at the head to the end.
    BeamSegment* head = Trail(0, 4);
    BeamSegment* oldest = head;
    while (oldest->older)
        oldest = oldest->older;
    EXPECT_NEAR(head->newerEnd.alpha, 1.0f, 1e-5f);
    EXPECT_NEAR(head->newerEnd.width, 2.0f, 1e-5f);
    EXPECT_NEAR(oldest->olderEnd.alpha, 0.0f, 1e-5f);
    EXPECT_NEAR(oldest->olderEnd.width, 0.0f, 1e-5f);
    for (BeamSegment* s = oldest; s->newer; s = s->newer)
        EXPECT_FLOAT_EQ(s->newerEnd.alpha, s->newer->olderEnd.alpha);  // no seams along the chain
    // With key 1 at age 2: the segment that reached age 3 takes key 1's
    // values at its newer end, and the newer segments move on towards key 0.
    BeamSegment* keyed = Trail(1, 5);
    BeamSegment* k = keyed;
    while (k && k->age != 3)
        k = k->older;
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(k->newerEnd.alpha, 0.5f, 1e-5f);
    EXPECT_NEAR(k->newerEnd.width, 1.0f, 1e-5f);
    EXPECT_GT(keyed->newerEnd.alpha, 0.5f);
    EXPECT_LE(keyed->newerEnd.alpha, 1.0f);
}

TEST_F(BeamManagerTest, RibbonsAddTwoTrianglesPerPieceFacingTheEyeAndNoneWhenFullyFogged)
{
    const Z_Vector eye(0, -10, 5);
    // A straight trail is one piece; a bent one has a piece per segment.
    beams.AppendRibbon(Trail(0, 3), eye);
    EXPECT_EQ(beams.GetVertexCount(), 4u);
    EXPECT_EQ(beams.GetIndexCount(), 6u);
    beams.ResetBatch();
    BeamSegment* head = Bent(0);
    beams.AppendRibbon(head, eye);
    EXPECT_EQ(beams.GetVertexCount(), 8u);
    EXPECT_EQ(beams.GetIndexCount(), 18u);
    EXPECT_EQ(beams.GetVertices()[0].specular >> 24, 0u);  // the specular colour has alpha 0
    ExpectFacing(eye);
    // A key age breaks a straight run.
    beams.ResetBatch();
    beams.AppendRibbon(Trail(1, 5), eye);
    EXPECT_GT(beams.GetIndexCount(), 6u);
    ExpectFacing(eye);

    beams.ResetBatch();
    for (BeamSegment* s = head; s; s = s->older)
        BeamManager::ApplyFog(*s, 0.4f);
    EXPECT_EQ(head->alphaMultiplier, 0.0f);
    beams.AppendRibbon(head, Z_Vector(0, -10, 5));
    EXPECT_EQ(beams.GetVertexCount(), 2u);
    EXPECT_EQ(beams.GetIndexCount(), 0u);
    BeamManager::ApplyFog(*head, 0.75f);
    EXPECT_FLOAT_EQ(head->alphaMultiplier, 0.5f);
}

TEST_F(BeamManagerTest, BoundsCoverBothEnds)
{
    BeamSegment s;
    s.newerPoint = Z_Vector(4, 0, 0);
    Z_Vector centre;
    float radius = 0.0f;
    BeamManager::GetBounds(s, centre, radius);
    EXPECT_FLOAT_EQ(centre.x, 2.0f);
    EXPECT_FLOAT_EQ(radius, 2.0f);
    s.style = 1;
    s.newerEdge = Z_Vector(4, 4, 0);
    s.olderEdge = Z_Vector(0, 4, 0);
    BeamManager::GetBounds(s, centre, radius);
    EXPECT_FLOAT_EQ(centre.y, 2.0f);
    EXPECT_NEAR(radius, std::sqrt(8.0f), 1e-5f);
}

}  // namespace

namespace {

TEST_F(BeamManagerTest, TubesPutARingAtTheHeadAndAtTheEndOfEveryStraightRun)
{
    BeamKind tube;
    tube.key0.width = 2.0f;
    tube.sides = 4;
    tube.maxSegments = 10;
    BeamKind strip = tube;
    strip.style = 1;
    ASSERT_TRUE(beams.Init({tube, strip}));
    beams.AppendTube(Trail(0, 3));
    EXPECT_EQ(beams.GetVertexCount(), 8u);
    EXPECT_EQ(beams.GetIndexCount(), 24u);
    for (uint32_t i = 0; i < 4; ++i) {  // the head ring lies round (3, 0, 0) at radius 1
        const BeamVertex& v = beams.GetVertices()[i];
        EXPECT_NEAR(v.x, 3.0f, 1e-5f);
        EXPECT_NEAR(std::sqrt(v.y * v.y + v.z * v.z), 1.0f, 1e-5f);
    }
    beams.ResetBatch();
    beams.AppendTube(Bent(0));
    EXPECT_EQ(beams.GetVertexCount(), 16u);
    EXPECT_EQ(beams.GetIndexCount(), 72u);

    // A strip: the head's end twice and its edge, two points per segment and
    // the last one again.
    beams.ResetBatch();
    beams.AppendStrip(Trail(1, 2));
    EXPECT_EQ(beams.GetVertexCount(), 3u + 2u * 2u + 1u);
}

}  // namespace

#include <cstring>

namespace {

TEST(BeamKindTest, AKindIsBuiltFromItsStoredRowWithTheStyleAndAdditiveWordsInverted)
{
    uint8_t row[BEAM_ROW_BYTES] = {};
    auto word = [&](uint32_t offset, uint32_t value) { std::memcpy(row + offset, &value, 4); };
    auto real = [&](uint32_t offset, float value) { std::memcpy(row + offset, &value, 4); };
    word(0, 7);
    word(4, 0);  // stored 0: a strip
    real(68, 0.1f);  // key 0 red, green, blue, alpha
    real(72, 0.2f);
    real(76, 0.3f);
    real(80, 0.4f);
    real(52, 2.5f);  // key 0 width
    word(44, static_cast<uint32_t>(-1));
    word(48, 3);
    real(116, 0.9f);
    real(64, 0.5f);  // end width
    word(132, 6);
    word(136, 12);
    word(140, 1);  // stored 1: not additive
    real(144, 1.5f);
    BeamKind kind;
    ASSERT_TRUE(BeamKindFromRow(row, sizeof row, kind));
    EXPECT_EQ(kind.id, 7u);
    EXPECT_EQ(kind.style, 1u);
    EXPECT_FLOAT_EQ(kind.key0.green, 0.2f);
    EXPECT_FLOAT_EQ(kind.key0.blue, 0.3f);
    EXPECT_FLOAT_EQ(kind.key0.width, 2.5f);
    EXPECT_EQ(kind.k1, -1);
    EXPECT_EQ(kind.k2, 3);
    EXPECT_FLOAT_EQ(kind.end.red, 0.9f);
    EXPECT_FLOAT_EQ(kind.end.width, 0.5f);
    EXPECT_EQ(kind.sides, 6u);
    EXPECT_EQ(kind.maxSegments, 12u);
    EXPECT_EQ(kind.additive, 0u);
    EXPECT_FLOAT_EQ(kind.defaultLife, 1.5f);
    EXPECT_FALSE(BeamKindFromRow(row, BEAM_ROW_BYTES - 1, kind));
}

}  // namespace
