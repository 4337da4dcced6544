// Terrain grid queries on terrains built in memory.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "World/Terrain.h"

namespace {

// A terrain whose ground is the plane z = a x + b y + c.
struct PlaneTerrain
{
    Terrain t;
    float a, b, c;
    PlaneTerrain(uint32_t w, uint32_t h, float pa, float pb, float pc) : a(pa), b(pb), c(pc)
    {
        EXPECT_TRUE(t.Create(w, h));
        for (uint32_t j = 0; j <= h; ++j)
            for (uint32_t i = 0; i <= w; ++i)
                t.GetVertex(i, j).m_Height = a * 2.0f * i + b * 2.0f * j + c;
        t.ComputeGeometry();
    }
    float Z(float x, float y) const { return a * x + b * y + c; }
};

TEST(TerrainTest, CreateRefusesSizesOutsideTwoTo256)
{
    Terrain t;
    EXPECT_FALSE(t.Create(1, 10));
    EXPECT_FALSE(t.Create(10, 257));
    EXPECT_TRUE(t.Create(2, 256));
    EXPECT_EQ(t.GetVertexCount(), 3u * 257u);
    EXPECT_EQ(t.GetWorldWidth(), 4u);
    EXPECT_FLOAT_EQ(t.GetInverseWorldHeight(), 1.0f / 512.0f);
}

TEST(TerrainTest, HeightMatchesAnAnalyticPlaneEverywhereOnTheMap)
{
    PlaneTerrain p(40, 24, 0.3f, -0.2f, 5.0f);
    for (float y = 0; y <= 48.0f; y += 0.37f)
        for (float x = 0; x <= 80.0f; x += 0.41f)
            ASSERT_NEAR(p.t.GetHeight(x, y), p.Z(x, y), 1e-4f) << x << ", " << y;
    // Normals of every triangle are the plane's.
    Z_Vector n;
    p.t.GetHeightAndNormal(13.3f, 7.9f, &n);
    const float len = std::sqrt(p.a * p.a + p.b * p.b + 1.0f);
    EXPECT_NEAR(n.x, -p.a / len, 1e-6f);
    EXPECT_NEAR(n.y, -p.b / len, 1e-6f);
    EXPECT_NEAR(n.z, 1.0f / len, 1e-6f);
    Z_Vector vn;
    p.t.GetVertexNormal(&vn, 5 + 3 * 41);
    EXPECT_NEAR(vn.x, n.x, 1e-6f);
    EXPECT_NEAR(vn.z, n.z, 1e-6f);
}

TEST(TerrainTest, HeightEdgesExtrapolateOneCellAndGiveZeroBeyond)
{
    PlaneTerrain p(10, 10, 0.5f, 0.25f, 1.0f);
    // West of the map by less than a cell: the first cell's plane goes on.
    EXPECT_NEAR(p.t.GetHeight(-1.0f, 5.0f), p.Z(-1.0f, 5.0f), 1e-5f);
    EXPECT_EQ(p.t.GetHeight(-2.5f, 5.0f), 0.0f);
    EXPECT_EQ(p.t.GetHeight(5.0f, -2.0f), 0.0f);
    // East: the last-column record's lower triangle continues the last
    // cell's slope; its upper one is level in x.
    EXPECT_NEAR(p.t.GetHeight(21.0f, 4.5f), p.Z(21.0f, 4.5f), 1e-4f);
    EXPECT_NEAR(p.t.GetHeight(21.0f, 5.5f), p.Z(20.0f, 5.5f), 1e-4f);
    EXPECT_EQ(p.t.GetHeight(22.0f, 5.0f), 0.0f);
    EXPECT_EQ(p.t.GetHeight(NAN, 5.0f), 0.0f);
    EXPECT_EQ(p.t.GetHeight(1e30f, 5.0f), 0.0f);
}

TEST(TerrainTest, HeightDiagonalUsesTheUpperTriangleAndBothAgree)
{
    Terrain t;
    ASSERT_TRUE(t.Create(4, 4));
    // One raised corner makes the two triangles of cell (1, 1) differ.
    t.GetVertex(2, 2).m_Height = 4.0f;
    t.ComputeGeometry();
    Z_Vector n;
    const float h = t.GetHeightAndNormal(3.0f, 3.0f, &n);  // fx + fy = 2
    const TerrainVertex& v = t.GetVertex(1, 1);
    EXPECT_EQ(n.x, v.m_UpperPlane.a);
    EXPECT_EQ(n.z, v.m_UpperPlane.c);
    EXPECT_NEAR(h, v.m_LowerPlane.HeightAt(3.0f, 3.0f), 1e-5f);
    EXPECT_NEAR(h, 0.0f, 1e-5f);
    // Inside the upper triangle the raised corner shows.
    EXPECT_NEAR(t.GetHeight(3.5f, 3.5f), 2.0f, 1e-5f);
    EXPECT_GT(t.GetHighestGround(), 3.9f);
    EXPECT_EQ(t.GetLowestGround(), 0.0f);
}

TEST(TerrainTest, CameraRayHitsTheExpectedCell)
{
    PlaneTerrain p(32, 32, 0.0f, 0.0f, 2.0f);
    p.t.GetVertex(20, 12).m_Height = 6.0f;  // a spike at (40, 24)
    p.t.ComputeGeometry();
    struct Case
    {
        Z_Vector from, to;
        float x, y;
    } cases[] = {
        {{10, 10, 50}, {30, 20, -10}, 26.0f, 18.0f},    // down-right onto flat ground at z = 2
        {{60, 60, 40}, {20, 30, -20}, 34.667f, 41.0f},  // towards negative x
        {{-20, 5, 30}, {20, 5, -10}, 8.0f, 5.0f},       // starts west of the map
        {{40, 24, 50}, {40, 24, -50}, 40.0f, 24.0f},    // straight down onto the spike
    };
    for (const Case& c : cases) {
        Z_Vector hit, n;
        ASSERT_TRUE(p.t.IntersectRay(c.from, c.to, &hit, &n)) << c.x;
        EXPECT_NEAR(hit.x, c.x, 1e-2f);
        EXPECT_NEAR(hit.y, c.y, 1e-2f);
        EXPECT_NEAR(hit.z, p.t.GetHeight(hit.x, hit.y), 1e-3f);
    }
    // A camera ray stops at the spike's flank before the ground behind it.
    Z_Vector hit;
    ASSERT_TRUE(p.t.IntersectRay(Z_Vector(30, 24, 4), Z_Vector(60, 24, 4), &hit, nullptr));
    EXPECT_GT(hit.x, 38.0f);
    EXPECT_LT(hit.x, 40.0f);
    ASSERT_TRUE(p.t.PickRay(Z_Vector(10, 10, 20), Z_Vector(0, 0, -1), &hit, nullptr));
    EXPECT_NEAR(hit.z, 2.0f, 1e-5f);
}

TEST(TerrainTest, RayMissesOffTheMapAndAboveTheGround)
{
    PlaneTerrain p(16, 16, 0.0f, 0.0f, 2.0f);
    Z_Vector hit;
    EXPECT_FALSE(p.t.IntersectRay(Z_Vector(-10, 5, 10), Z_Vector(-1, 20, -10), &hit, nullptr));  // wholly west
    EXPECT_FALSE(p.t.IntersectRay(Z_Vector(2, 2, 10), Z_Vector(30, 30, 3), &hit, nullptr));      // stays above
    // Vertical segments hit exactly when the ground lies between the ends.
    EXPECT_TRUE(p.t.IntersectRay(Z_Vector(5, 5, 2), Z_Vector(5, 5, 9), &hit, nullptr));
    EXPECT_TRUE(p.t.IntersectRay(Z_Vector(5, 5, 9), Z_Vector(5, 5, 1), &hit, nullptr));
    EXPECT_FALSE(p.t.IntersectRay(Z_Vector(5, 5, 9), Z_Vector(5, 5, 2.5f), &hit, nullptr));
    EXPECT_FALSE(p.t.IntersectRay(Z_Vector(NAN, 5, 9), Z_Vector(5, 5, 1), &hit, nullptr));
}

TEST(TerrainTest, WaterLooksAtTheNearestOrTheTruncatedVertex)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.AddWaterBody(3, 1.5f);
    t.GetVertex(2, 0).m_WaterBody = 3;  // nearest vertex of (3.1, 0)
    t.GetVertex(2, 0).m_Flags |= Terrain::kFlagWaterSurface;
    t.GetVertex(1, 0).m_WaterBody = 7;  // truncated vertex of (3.1, 0); no such body
    t.ComputeGeometry();
    uint32_t id = 0;
    EXPECT_TRUE(t.IsWaterAt(3.1f, 0.0f, false));
    EXPECT_TRUE(t.GetWaterBodyAt(3.1f, 0.0f, &id));
    EXPECT_EQ(id, 7u);
    EXPECT_FALSE(t.IsWaterAt(-3.0f, 0.0f, true));
    float level = 0, depth = 0;
    EXPECT_TRUE(t.GetWaterLevel(4.2f, 0.5f, &level));
    EXPECT_EQ(level, 1.5f);
    EXPECT_TRUE(t.GetWaterDepth(4.2f, 0.5f, &depth));
    EXPECT_NEAR(depth, 1.5f, 1e-6f);
    EXPECT_FALSE(t.GetWaterLevel(2.5f, 0.5f, &level));  // body 7 is not in the list
    EXPECT_EQ(level, 0.0f);
    // The depth over a ground height read already is the depth read whole:
    // in water, with no body, off the map, not a number; over the flat bed
    // and over a sloping one (below).
    const auto depthOverAgrees = [&t] {
        for (const auto& at : {std::pair{4.2f, 0.5f}, std::pair{4.9f, 1.7f}, std::pair{3.3f, 0.2f},
                               std::pair{2.5f, 0.5f}, std::pair{9.0f, 9.0f}, std::pair{-1.0f, 0.5f},
                               std::pair{40.0f, 0.5f}, std::pair{NAN, 0.5f}}) {
            float whole = -1.0f, over = -2.0f;
            const bool wet = t.GetWaterDepth(at.first, at.second, &whole);
            EXPECT_EQ(t.GetWaterDepthOver(at.first, at.second, t.GetHeight(at.first, at.second), &over), wet)
                << at.first << " " << at.second;
            EXPECT_EQ(over, whole) << at.first << " " << at.second;
        }
    };
    depthOverAgrees();
    // Water below the ground gives no level.
    t.GetVertex(2, 0).m_Height = 3.0f;
    t.ComputeGeometry();
    EXPECT_FALSE(t.GetWaterLevel(4.0f, 0.0f, &level));
    EXPECT_EQ(level, 0.0f);
    depthOverAgrees();
}

// A vertex's water is the first body listed with its id, whether the id is
// small or large, and 0 names a body like any other.
TEST(TerrainTest, WaterBodiesAnswerTheFirstOfTheirId)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.ComputeGeometry();
    const struct {
        uint32_t id;
        float level;
    } bodies[] = {{5, 2.0f}, {5, 9.0f}, {70000, 3.0f}, {70000, 8.0f}, {0, 4.0f}, {1023, 6.0f}, {1024, 7.0f}};
    for (const auto& b : bodies)
        t.AddWaterBody(b.id, b.level);
    const struct {
        uint32_t id;
        bool wet;
        float level;
    } cases[] = {{5, true, 2.0f},   {70000, true, 3.0f}, {0, true, 4.0f},   {1023, true, 6.0f},
                 {1024, true, 7.0f}, {6, false, 0.0f},   {4096, false, 0.0f}};
    for (const auto& c : cases) {
        t.GetVertex(2, 2).m_WaterBody = c.id;
        float level = -1.0f;
        EXPECT_EQ(t.GetWaterLevel(4.5f, 4.5f, &level), c.wet) << c.id;
        EXPECT_EQ(level, c.level) << c.id;
    }
    t.Free();
    ASSERT_TRUE(t.Create(8, 8));
    t.ComputeGeometry();
    t.GetVertex(2, 2).m_WaterBody = 5;
    float level = -1.0f;
    EXPECT_FALSE(t.GetWaterLevel(4.5f, 4.5f, &level));  // the old bodies went with the old ground
}

TEST(TerrainTest, TextureSetTypesAreSampledOnEverySecondVertex)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.AddTextureSetEntry({4, 40, 0xFF112233u});
    t.AddTextureSetEntry({9, 90, 0xFF445566u});
    t.SetTextureSetIndex(2, 0, 4);
    t.SetTextureSetIndex(4, 0, 9);
    EXPECT_EQ(t.GetTerrainTypeAt(5.9f, 0.0f), 40);   // snaps to 4: vertex (2, 0)
    EXPECT_EQ(t.GetTerrainTypeAt(6.0f, 0.0f), 90);   // snaps to 8: vertex (4, 0)
    EXPECT_EQ(t.GetTerrainTypeAt(-1.0f, 0.0f), -1);  // vertex (0, 0): index 0, no entry
    EXPECT_EQ(t.GetTerrainTypeAt(100.0f, 100.0f), -1);
    Z_Color c;
    EXPECT_TRUE(t.GetTextureSetColor(9, &c));
    EXPECT_EQ(c.packed, 0xFF445566u);
    EXPECT_FALSE(t.GetTextureSetColor(5, &c));
}

TEST(TerrainTest, LitColourIsBlackOnTheBorderOnly)
{
    Terrain t;
    ASSERT_TRUE(t.Create(4, 4));
    t.GetVertex(2, 3).m_Color = 0x00FF8000u;
    EXPECT_EQ(t.GetVertexLitColor(0, 2), 0xFF000000u);
    EXPECT_EQ(t.GetVertexLitColor(4, 2), 0xFF000000u);
    EXPECT_EQ(t.GetVertexLitColor(2, 4), 0xFF000000u);
    // Row H - 1 is lit: light 1 (0.75) at full shadow factor plus light 2 (0.25).
    EXPECT_EQ(t.GetVertexLitColor(2, 3), 0xFFFF8000u);
    EXPECT_EQ(t.GetLitColorAt(4.5f, 6.9f), 0xFFFF8000u);
}

TEST(TerrainTest, MarksVerticesAndConvertsWorldToCell)
{
    Terrain t;
    ASSERT_TRUE(t.Create(4, 4));
    t.ResizeMarks();
    t.MarkVertex(7);
    EXPECT_TRUE(t.IsVertexMarked(7));
    t.UnmarkVertex(7);
    EXPECT_FALSE(t.IsVertexMarked(7));
    EXPECT_FALSE(t.IsVertexMarked(1000));
    uint32_t i, j;
    Terrain::WorldToCell(-3.0f, 5.9f, &i, &j);
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(j, 2u);
}

}  // namespace
