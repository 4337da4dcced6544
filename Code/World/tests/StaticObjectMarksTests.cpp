// The terrain's static-object marks: which vertices an obstacle box marks,
// and how removing one object leaves its overlapping neighbours' marks.

#include <gtest/gtest.h>

#include <set>

#include "World/StaticObject.h"
#include "World/StaticObjectIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"

namespace {

class StaticObjectMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StaticObjectManager::BuildPool(16);
        ASSERT_TRUE(m_Terrain.Create(16, 16));  // 32 x 32 world units
        m_Terrain.ResizeMarks();
    }
    void TearDown() override
    {
        StaticObjectManager::Shutdown();
    }

    // Places object `index` with an axis-aligned obstacle box.
    StaticObject* Place(uint32_t index, float cx, float cy, float hx, float hy, bool remains = true)
    {
        StaticObject* o = GetPooledStaticObject(index);
        o->m_HasRemains = remains;
        o->m_ObstacleBox.Clear();
        o->m_ObstacleBox.m_Centre.Set(cx, cy, 0.0f);
        o->m_ObstacleBox.m_HalfExtents.Set(hx, hy, 1.0f);
        o->m_Position.Set(cx, cy, 0.0f);
        o->m_FootprintHalfExtents.Set(hx, hy, 0.0f);
        return o;
    }

    void BuildIndex(uint32_t count)
    {
        gStaticObjectIndex.Begin(32.0f, 32.0f, count);
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(gStaticObjectIndex.Insert(GetPooledStaticObject(i), i), 1);
        gStaticObjectIndex.Finish();
    }

    // The marked vertices as (i, j) pairs.
    std::set<std::pair<uint32_t, uint32_t>> Marked() const
    {
        std::set<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t j = 0; j < m_Terrain.GetVerticesDown(); ++j)
            for (uint32_t i = 0; i < m_Terrain.GetVerticesAcross(); ++i)
                if (m_Terrain.IsVertexMarked(i + j * m_Terrain.GetVerticesAcross()))
                    out.insert({i, j});
        return out;
    }

    static std::set<std::pair<uint32_t, uint32_t>> Block(uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1)
    {
        std::set<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t j = j0; j <= j1; ++j)
            for (uint32_t i = i0; i <= i1; ++i)
                out.insert({i, j});
        return out;
    }

    Terrain m_Terrain;
};

TEST_F(StaticObjectMarksTest, BoxMarksRowsAfterItsFirstAndColumnsBeforeItsLast)
{
    struct Case {
        float cx, cy, hx, hy;
        uint32_t i0, i1, j0, j1;  // the marked block, inclusive
    };
    const Case cases[] = {
        // min 6, max 14 on both axes: columns 3..6, rows 4..7.
        {10.0f, 10.0f, 4.0f, 4.0f, 3, 6, 4, 7},
        // min 7 is rounded up to vertex 4, max 11 truncated to 5: one vertex.
        {9.0f, 9.0f, 2.0f, 2.0f, 4, 4, 5, 5},
        // Starting below 0 begins at vertex 0.
        {1.0f, 1.0f, 3.0f, 3.0f, 0, 1, 1, 2},
        // Reaching past the world's edge ends at the cell count.
        {31.0f, 31.0f, 3.0f, 3.0f, 14, 15, 15, 16},
    };
    for (const Case& c : cases) {
        SetUp();
        Place(0, c.cx, c.cy, c.hx, c.hy)->MarkTerrain(m_Terrain, 1);
        EXPECT_EQ(Marked(), Block(c.i0, c.i1, c.j0, c.j1)) << c.cx << ", " << c.cy;
    }
}

TEST_F(StaticObjectMarksTest, ObjectsWithoutRemainsOrAFlatBoxMarkNothing)
{
    Place(0, 10.0f, 10.0f, 4.0f, 4.0f, false)->MarkTerrain(m_Terrain, 1);
    Place(1, 10.0f, 10.0f, 4.0f, 0.0f)->MarkTerrain(m_Terrain, 1);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(StaticObjectMarksTest, UnmarkingOneObjectKeepsItsNeighboursMarks)
{
    Place(0, 10.0f, 10.0f, 4.0f, 4.0f);  // columns 3..6, rows 4..7
    Place(1, 14.0f, 10.0f, 4.0f, 4.0f);  // columns 5..8, rows 4..7
    Place(2, 26.0f, 26.0f, 2.0f, 2.0f);  // far away: columns 12..13, rows 13..14
    BuildIndex(3);
    m_Terrain.MarkStaticObjects();
    std::set<std::pair<uint32_t, uint32_t>> all = Block(3, 8, 4, 7);
    const auto far = Block(12, 13, 13, 14);
    all.insert(far.begin(), far.end());
    EXPECT_EQ(Marked(), all);

    m_Terrain.UnmarkStaticObject(*GetPooledStaticObject(0));
    std::set<std::pair<uint32_t, uint32_t>> left = Block(5, 8, 4, 7);
    left.insert(far.begin(), far.end());
    EXPECT_EQ(Marked(), left);
}

}  // namespace
