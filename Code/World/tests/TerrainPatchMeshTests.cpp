#include "World/TerrainPatchMesh.h"

#include <gtest/gtest.h>

#include "World/Terrain.h"

namespace {

// A flat 16 x 16-cell terrain at height 1.
struct FlatTerrain
{
    Terrain t;
    FlatTerrain()
    {
        t.Create(16, 16);
        for (uint32_t j = 0; j <= 16; ++j)
            for (uint32_t i = 0; i <= 16; ++i)
                t.GetVertex(i, j).m_Height = 1.0f;
        t.ComputeGeometry();
    }
};

}  // namespace

TEST(TerrainPatchMeshTest, SizesCountsAndEmptyCases)
{
    FlatTerrain f;
    struct Case
    {
        const char* what;
        float radius, cx, cy, w, h, angle;
        int32_t across;
        uint32_t vertices, indices;
    } cases[] = {
        // radius 3: n = trunc(3 x 1.4142135 / 2) + 3 = 5, 25 vertices, 96 indices capacity
        {"4 x 4 at (5, 5) covers vertices 1..4", 3.0f, 5.0f, 5.0f, 4.0f, 4.0f, 0.0f, 5, 16, 54},
        {"off the map", 3.0f, -1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 5, 0, 0},
        {"zero width", 3.0f, 5.0f, 5.0f, 0.0f, 4.0f, 0.0f, 5, 0, 0},
        {"negative height", 3.0f, 5.0f, 5.0f, 4.0f, -1.0f, 0.0f, 5, 0, 0},
        // a turned 2 x 6 image is laid over a 8.49 x 8.49 square around (16, 16)
        {"turned 2 x 6", 6.0f, 16.0f, 16.0f, 2.0f, 6.0f, 0.5f, 7, 49, 216},
        // a rectangle larger than the mesh was made for is cut to n x n
        {"too large for its radius", 3.0f, 16.0f, 16.0f, 12.0f, 12.0f, 0.0f, 5, 25, 96},
    };
    for (const Case& c : cases) {
        TerrainPatchMesh m;
        m.Create(c.radius, 0);
        EXPECT_EQ(m.GetVerticesAcross(), c.across) << c.what;
        EXPECT_EQ(m.GetVertexCapacity(), static_cast<uint32_t>(c.across * c.across)) << c.what;
        EXPECT_EQ(m.GetIndexCapacity(), static_cast<uint32_t>(6 * (c.across - 1) * (c.across - 1))) << c.what;
        m.Build(&f.t, Z_Vector(c.cx, c.cy, 0.0f), c.w, c.h, c.angle);
        EXPECT_EQ(m.GetVertexCount(), c.vertices) << c.what;
        EXPECT_EQ(m.GetIndexCount(), c.indices) << c.what;
    }
}

TEST(TerrainPatchMeshTest, ImageCoversTheRectangleAndFollowsTheGround)
{
    FlatTerrain f;
    TerrainPatchMesh m;
    m.Create(4.0f, 0);
    m.SetColor(Z_Color(0.0f, 0.0f, 0.0f, 0.5f));
    // 4 x 4 at (6, 6): vertices 1..4 in both directions, x from 2 to 8.
    m.Build(&f.t, Z_Vector(6.0f, 6.0f, 0.0f), 4.0f, 4.0f, 0.0f);
    ASSERT_EQ(m.GetVertexCount(), 16u);
    const VertexBatchA* v = m.GetPlainVertices();
    for (uint32_t k = 0; k < 16; ++k) {
        // u = (x - 4) / 4 and v = 1 - (y - 4) / 4: 0..1 over the rectangle.
        EXPECT_NEAR(v[k].u, (v[k].x - 4.0f) / 4.0f, 1e-5f) << k;
        EXPECT_NEAR(v[k].v, 1.0f - (v[k].y - 4.0f) / 4.0f, 1e-5f) << k;
        EXPECT_NEAR(v[k].z, 1.05f, 1e-5f) << "lifted 0.05 along the normal";
        EXPECT_EQ(v[k].diffuse, Z_Color(0.0f, 0.0f, 0.0f, 0.5f).packed);
    }
    Z_Vector lo, hi;
    m.GetBounds(&lo, &hi);
    EXPECT_FLOAT_EQ(lo.x, 4.0f);
    EXPECT_FLOAT_EQ(hi.y, 8.0f);
    EXPECT_FLOAT_EQ(lo.z, 1.05f);
    EXPECT_FLOAT_EQ(hi.z, 1.05f);
    // The triangles follow the terrain's split of each cell.
    const uint16_t* ix = m.GetIndices();
    EXPECT_EQ((std::vector<uint16_t>(ix, ix + 6)), (std::vector<uint16_t>{0, 1, 4, 1, 5, 4}));
}

TEST(TerrainPatchMeshTest, CellFilterKeepsVerticesDropsTriangles)
{
    FlatTerrain f;
    TerrainPatchMesh m;
    m.Create(4.0f, 0);
    m.SetCellFilter([](int32_t, int32_t, int32_t, void*) { return 0; }, nullptr);
    m.Build(&f.t, Z_Vector(6.0f, 6.0f, 0.0f), 4.0f, 4.0f, 0.0f);
    EXPECT_EQ(m.GetVertexCount(), 16u);
    EXPECT_EQ(m.GetIndexCount(), 0u);
    EXPECT_TRUE(m.IsEmpty());
    // Keep only cell column 2.
    m.SetCellFilter([](int32_t, int32_t column, int32_t, void*) { return column == 2 ? 1 : 0; }, nullptr);
    m.Build(&f.t, Z_Vector(6.0f, 6.0f, 0.0f), 4.0f, 4.0f, 0.0f);
    EXPECT_EQ(m.GetIndexCount(), 3u * 6u);
}

TEST(TerrainPatchMeshTest, LitMeshTakesGroundColourAndKeepsItsAlpha)
{
    FlatTerrain f;
    TerrainPatchMesh m;
    m.CreateLit(4.0f, 0);
    m.SetColor(Z_Color(1.0f, 1.0f, 1.0f, 0.25f));
    m.BuildLit(&f.t, Z_Vector(6.0f, 6.0f, 0.0f), 4.0f, 4.0f, 0.0f);
    ASSERT_EQ(m.GetVertexCount(), 16u);
    const VertexBatchB* v = m.GetLitVertices();
    for (uint32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(v[k].diffuse & 0x00FFFFFFu, f.t.GetLitColorAt(v[k].x, v[k].y) & 0x00FFFFFFu) << k;
        EXPECT_EQ(v[k].diffuse >> 24, Z_Color(1.0f, 1.0f, 1.0f, 0.25f).packed >> 24) << k;
        EXPECT_EQ(v[k].specular & 0x00FFFFFFu, 0u) << k;
    }
    // A plain build of a lit mesh leaves it empty.
    m.Build(&f.t, Z_Vector(6.0f, 6.0f, 0.0f), 4.0f, 4.0f, 0.0f);
    EXPECT_TRUE(m.IsEmpty());
}
