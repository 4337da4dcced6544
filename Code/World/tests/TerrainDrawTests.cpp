// The terrain's drawing structures, without a renderer: the view frustum is
// left empty, so every sphere counts as partly visible.
#include <gtest/gtest.h>

#include "World/Terrain.h"
#include "World/TerrainBlock.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

namespace {

// Every frustum plane zero: each sphere intersects, none lies inside.
void ClearFrustum()
{
    for (Z_Plane& p : gRastFrustumPlanes)
        p = Z_Plane(0, 0, 0, 0);
}

uint32_t EnabledMapLeaves(const TerrainDrawState& d)
{
    uint32_t n = 0;
    for (uint32_t k = 20; k < TERRAIN_MAP_NODES; ++k)
        n += d.m_MapNodes[k].m_Enabled ? 1 : 0;
    return n;
}

// Marks vertex (i, j) as water of body 1 (level 3) or shore.
void Wet(Terrain& t, uint32_t i, uint32_t j, bool shore = false)
{
    TerrainVertex& v = t.GetVertex(i, j);
    v.m_Flags |= shore ? Terrain::kFlagShore : Terrain::kFlagWaterSurface;
    v.m_WaterBody = 1;
}

}  // namespace

TEST(TerrainDrawTest, BlocksLeavesAndPatchCountsFollowTheMapSize)
{
    struct Case
    {
        uint32_t w, h, blocks, enabledLeaves, lastBlockPatches;
    } cases[] = {
        {64, 64, 4, 4, 256},
        // 100 cells across: 4 blocks a row, the last 4 cells wide, 2 patches a row.
        {100, 64, 8, 8, 2 * 16},
        {256, 256, 64, 64, 256},
        {2, 2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Terrain t;
        ASSERT_TRUE(t.Create(c.w, c.h));
        t.PrepareBlocks();
        const TerrainDrawState* d = t.GetDrawState();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->m_Blocks.size(), c.blocks) << c.w;
        EXPECT_EQ(EnabledMapLeaves(*d), c.enabledLeaves) << c.w;
        EXPECT_EQ(d->m_Blocks[d->m_BlocksAcross - 1].GetLeafPatchCount(), c.lastBlockPatches) << c.w;
    }
}

TEST(TerrainDrawTest, EveryPatchIsCulledInOnceAndSortedByTexture)
{
    Terrain t;
    ASSERT_TRUE(t.Create(40, 40));
    // Two textures in stripes.
    for (uint32_t j = 0; j <= 40; ++j)
        for (uint32_t i = 0; i <= 40; ++i)
            t.GetVertex(i, j).m_Texture = (i / 4) % 2;
    ClearFrustum();
    t.PrepareFrame();
    const TerrainDrawState& d = *t.GetDrawState();
    ASSERT_EQ(d.m_VisiblePatches.size(), 20u * 20u);
    for (size_t k = 1; k < d.m_VisiblePatches.size(); ++k)
        EXPECT_LE(d.m_VisiblePatches[k - 1]->m_Texture, d.m_VisiblePatches[k]->m_Texture);
    // The map's border vertices are black; the south row (y = 0) too.
    const TerrainBlock& b = d.m_Blocks[0];
    EXPECT_EQ(b.m_Vertices[0].diffuse, 0xFF000000u);
    EXPECT_EQ(b.m_Vertices[5 * 33].diffuse, 0xFF000000u) << "x = 0";
    EXPECT_NE(b.m_Vertices[5 + 5 * 33].diffuse, 0xFF000000u) << "inside";
}

TEST(TerrainDrawTest, CellClassificationAndWaterPatches)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.AddWaterBody(1, 3.0f);
    // Cell (1, 1): all four corners water; cell (4, 4): three shore corners
    // on its lower triangle and one water corner.
    Wet(t, 1, 1);
    Wet(t, 2, 1);
    Wet(t, 1, 2);
    Wet(t, 2, 2);
    Wet(t, 4, 4, true);
    Wet(t, 5, 4, true);
    Wet(t, 4, 5, true);
    Wet(t, 5, 5);
    EXPECT_EQ(t.ClassifyCell(1, 1), 17u);
    EXPECT_EQ(t.ClassifyCell(4, 4), 16u) << "the all-shore lower triangle is dry";
    EXPECT_EQ(t.ClassifyCell(0, 0), 0u);
    EXPECT_EQ(t.ClassifyCell(8, 3), 0u) << "the last column";
    t.PrepareBlocks();
    const TerrainBlock& b = t.GetDrawState()->m_Blocks[0];
    // Two 4 x 4-cell nodes hold water: 6 + 3 vertices.
    ASSERT_EQ(b.GetWaterPatches().size(), 2u);
    EXPECT_EQ(b.GetWaterPatches()[0].m_VertexCount, 6u);
    EXPECT_EQ(b.GetWaterPatches()[1].m_VertexCount, 3u);
    EXPECT_EQ(b.GetWaterVertexCount(), 9u);
    for (const TerrainWaterVertex& v : b.m_WaterVertices)
        EXPECT_FLOAT_EQ(v.z, 3.0f);
    // Shore corners are clear; water corners at alpha 102.
    EXPECT_EQ(b.m_WaterVertices[0].diffuse >> 24, 102u);
    EXPECT_EQ(b.m_WaterVertices[6].diffuse >> 24, 0u) << "p10 of the upper triangle is shore";
    EXPECT_EQ(b.m_WaterVertices[7].diffuse >> 24, 102u) << "p11 is water";
}

TEST(TerrainDrawTest, WaterFrameFollowsTheClockAndTheDetailLevel)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.AddWaterBody(1, 3.0f);
    for (uint32_t j = 0; j <= 3; ++j)
        for (uint32_t i = 0; i <= 3; ++i)
            Wet(t, i, j);
    ClearFrustum();
    t.PrepareFrame();
    TerrainDrawState& d = *t.GetDrawState();
    ASSERT_EQ(d.m_VisibleBlocks.size(), 1u);
    const TerrainWaterVertex first = d.m_Blocks[0].m_WaterVertices[0];
    struct Case
    {
        uint32_t time;
        int32_t lod;
        uint32_t frame;
    } cases[] = {{1380, 2, 0}, {1400 + 38 * 7, 2, 7}, {38 * 35, 2, 35}, {38 * 7, 1, 35}};
    for (const Case& c : cases) {
        t.AnimateWater(c.time, c.lod);
        EXPECT_EQ(d.m_WaterFrame, c.frame) << c.time << " at detail " << c.lod;
    }
    // Frame 7: u range pair 1, v range pair 1 of the atlas.
    t.AnimateWater(38 * 7, 2);
    const TerrainWaterVertex v = d.m_Blocks[0].m_WaterVertices[0];
    EXPECT_NEAR(v.u0 - first.u0, 0.1640625f, 1e-6f);
    EXPECT_NEAR(v.v0 - first.v0, 0.1640625f, 1e-6f);
}

TEST(TerrainDrawTest, CloudLayerMovesWithSpeedAndWind)
{
    Terrain t;
    ASSERT_TRUE(t.Create(8, 8));
    t.EditBlockValues().m_WindDirection = Z_Vector(1.0f, 0.0f, 0.0f);
    t.SetCloudSpeed(0.0f);
    t.StepAnimation(0);
    const TerrainDrawState& d = *t.GetDrawState();
    EXPECT_FLOAT_EQ(d.m_CloudScroll.x, 32.0f);
    t.SetCloudSpeed(2.0f);  // clamped to 1: half a unit a step
    t.StepAnimation(10);    // before the next step time: nothing
    EXPECT_FLOAT_EQ(d.m_CloudScroll.x, 32.0f);
    t.StepAnimation(27);
    EXPECT_FLOAT_EQ(d.m_CloudScroll.x, 32.5f);
    EXPECT_FLOAT_EQ(d.m_WavePhase, 9.0f);
    // Wrapped into [0, 64).
    for (uint32_t k = 2; k < 66; ++k)
        t.StepAnimation(27 * k);
    EXPECT_FLOAT_EQ(d.m_CloudScroll.x, 0.5f);
}

TEST(TerrainDrawTest, AnimationStepsLeaveTheBlocksUnbuiltUntilAFrameNeedsThem)
{
    Terrain t;
    ASSERT_TRUE(t.Create(64, 64));
    Wet(t, 3, 3);
    Wet(t, 4, 3);
    Wet(t, 3, 4, true);
    t.EditBlockValues().m_CloudSpeed = 40.0f;
    t.StepAnimation(0);
    t.StepAnimation(27);
    const TerrainDrawState* d = t.GetDrawState();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->m_Blocks.empty());
    EXPECT_TRUE(d->m_WetShore.empty());
    EXPECT_FLOAT_EQ(d->m_CloudSpeed, 40.0f);
    EXPECT_FLOAT_EQ(d->m_WavePhase, 9.0f);
    // The first frame builds them and keeps the animation where it was.
    ClearFrustum();
    t.PrepareFrame();
    ASSERT_EQ(t.GetDrawState(), d);
    EXPECT_EQ(d->m_Blocks.size(), 4u);
    EXPECT_EQ(EnabledMapLeaves(*d), 4u);
    EXPECT_EQ(d->m_WetShore.size(), 65u * 65u);
    EXPECT_FALSE(d->m_VisiblePatches.empty());
    EXPECT_FLOAT_EQ(d->m_WavePhase, 9.0f);
    EXPECT_FLOAT_EQ(d->m_CloudSpeed, 40.0f);
}
