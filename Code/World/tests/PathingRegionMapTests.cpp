// Region look-ups, portals and the loader's checks of the region map.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "World/PathingRegionMap.h"
#include "World/RegionMatrix.h"
#include "z_standard/Z_File.h"

namespace {

std::vector<uint8_t> Runs(std::initializer_list<std::pair<uint16_t, uint32_t>> runs)
{
    std::vector<uint8_t> row;
    for (auto [id, n] : runs) {
        row.push_back(static_cast<uint8_t>(id));
        row.push_back(static_cast<uint8_t>(id >> 8));
        row.push_back(static_cast<uint8_t>(n - 1));
    }
    return row;
}

// 8 x 4 cells: region 0 west, region 1 east, and a hole in row 3 at
// columns 5 and 6 (world x 10..14).
PathingRegionMap MakeMap()
{
    std::vector<PathingRegion> regions(2);
    for (uint32_t i = 0; i < 2; ++i) {
        regions[i].m_Index = i;
        regions[i].m_Component = 7;
    }
    std::vector<std::vector<uint8_t>> rows = {Runs({{0, 5}, {1, 3}}), Runs({{0, 5}, {1, 3}}), Runs({{0, 5}, {1, 3}}),
                                              Runs({{0, 5}, {REGION_NONE, 2}, {1, 1}})};
    PathingRegionMap map;
    map.Assign(8, 4, regions, rows);
    map.SetWorldSize(16, 8);
    return map;
}

TEST(PathingRegionMapTest, LooksUpRegionsWithBorderRetries)
{
    PathingRegionMap map = MakeMap();
    EXPECT_EQ(map.GetRegionAt(3.0f, 3.0f), 0);  // interior
    EXPECT_EQ(map.GetRegionAt(12.5f, 1.0f), 1);
    EXPECT_EQ(map.GetRegionAt(11.0f, 7.3f), REGION_NONE);  // unassigned, not on a border
    // x = 10 on a vertical border in the hole: the retry to the west finds 0.
    EXPECT_EQ(map.GetRegionAt(10.0f, 7.3f), 0);
    // x = 14 border: west (13) is the hole, east (15) region 1.
    EXPECT_EQ(map.GetRegionAt(14.0f, 7.3f), 1);
    // A corner: (12, 8) is off the grid; the diagonals (11, 7) hole, (13, 7) hole,
    // (11, 9) and (13, 9) skipped by the map edge, so none.
    EXPECT_EQ(map.GetRegionAt(12.0f, 8.0f), REGION_NONE);
    EXPECT_EQ(map.GetRegionAt(-5.0f, 1.0f), REGION_NONE);
    EXPECT_EQ(map.GetRegionAt(1.0f, 100.0f), REGION_NONE);
    EXPECT_EQ(map.GetRegionAt(40.0f, 1.0f), REGION_NONE);  // beyond the runs of the row
    EXPECT_EQ(map.GetRegionId(1), 7u);
    EXPECT_EQ(map.GetRegionId(2), REGION_NONE);
    PathingRegionMap empty;
    EXPECT_EQ(empty.GetRegionAt(3.0f, 3.0f), REGION_NONE);
    EXPECT_EQ(empty.GetRegionCount(), 0u);
}

// Every cell answers the region of the run that covers it, rows of
// different lengths answer none past their runs, and a row running further
// than any map side still answers from its runs.
TEST(PathingRegionMapTest, CellsAnswerTheRunsThatCoverThem)
{
    std::vector<PathingRegion> regions(3);
    std::vector<uint8_t> wide;
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> run = Runs({{static_cast<uint16_t>(i % 3), 256}});
        wide.insert(wide.end(), run.begin(), run.end());
    }
    const std::vector<std::vector<std::vector<uint8_t>>> maps = {
        {Runs({{0, 5}, {1, 3}}), Runs({{2, 1}}), {}, Runs({{0, 2}, {REGION_NONE, 2}, {1, 200}})},
        {Runs({{1, 4}}), wide},
    };
    for (size_t m = 0; m < maps.size(); ++m) {
        PathingRegionMap map;
        map.Assign(8, static_cast<uint32_t>(maps[m].size()), regions, maps[m]);
        for (uint32_t row = 0; row <= maps[m].size(); ++row) {
            std::vector<uint16_t> expected;
            if (row < maps[m].size())
                for (size_t at = 0; at + 2 < maps[m][row].size(); at += 3)
                    expected.insert(expected.end(), static_cast<size_t>(maps[m][row][at + 2]) + 1,
                                    static_cast<uint16_t>(maps[m][row][at] | (maps[m][row][at + 1] << 8)));
            for (uint32_t column = 0; column < 1600; ++column)
                ASSERT_EQ(map.GetRegionOfCell(column, row), column < expected.size() ? expected[column] : REGION_NONE)
                    << "map " << m << " row " << row << " column " << column;
        }
    }
}

TEST(PathingRegionTest, PortalsCrossingsAndLinks)
{
    PathingRegion r;
    r.m_Links.resize(3);
    r.m_Links[0].m_Neighbour = 4;
    r.m_Links[1].m_Neighbour = 9;
    r.m_Links[2].m_Neighbour = 2;
    r.m_Portals = {{0, 10, 0, 10, 8}, {0, 3, 3, 3, 3}, {0, 0, 4, 6, 4}};
    uint32_t at = 99;
    EXPECT_TRUE(r.FindLink(9, &at));
    EXPECT_EQ(at, 1u);
    EXPECT_FALSE(r.FindLink(5, &at));
    float x, y;
    ASSERT_TRUE(r.GetPortalMidpoint(0, &x, &y));
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 4.0f);
    // A crossing inside the portal, one beyond its end (clamped), a parallel
    // segment (midpoint) and a degenerate portal (its point).
    ASSERT_TRUE(r.CrossPortal(0, 0, 2, 20, 2, &x, &y));
    EXPECT_NEAR(x, 10.0f, 1e-5f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);
    ASSERT_TRUE(r.CrossPortal(0, 0, 0, 20, 20, &x, &y));
    EXPECT_NEAR(y, 8.0f, 1e-5f);
    ASSERT_TRUE(r.CrossPortal(0, 0, 30, 20, 30, &x, &y));
    EXPECT_NEAR(y, 8.0f, 1e-5f);
    ASSERT_TRUE(r.CrossPortal(2, 0, 0, 6, 0, &x, &y));
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 4.0f);
    ASSERT_TRUE(r.CrossPortal(1, 0, 0, 9, 1, &x, &y));
    EXPECT_EQ(x, 3.0f);
    EXPECT_FALSE(r.CrossPortal(3, 0, 0, 1, 1, &x, &y));
}

// A region map as stored, with one region of the given layout marker.
std::vector<uint8_t> MapBytes(uint32_t width, uint32_t height, uint32_t marker, uint32_t neighbour = 0,
                              uint16_t runRegion = 0)
{
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    u32(width);
    u32(height);
    u32(1);  // one region
    u32(marker);
    u32(0);  // index
    u32(0);  // component
    u32(1);  // one link
    for (int i = 0; i < 3 + 5 + 5; ++i)
        u32(0);  // point, block, five words
    u32(neighbour);
    u32(0);
    u32(2);  // two u16 values
    b.insert(b.end(), {1, 0, 2, 0});
    if (marker == REGION_PORTAL_MARKER)
        for (int i = 0; i < 5; ++i)
            u32(0);
    u32(0);  // run grid word
    u32(1);  // one row
    u32(3);
    b.push_back(static_cast<uint8_t>(runRegion));
    b.push_back(static_cast<uint8_t>(runRegion >> 8));
    b.push_back(0);
    return b;
}

bool LoadMap(const std::vector<uint8_t>& bytes, PathingRegionMap& map)
{
    Z_File f;
    EXPECT_TRUE(f.OpenBlock(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return map.Load(f);
}

TEST(PathingRegionMapTest, LoadsBothLayoutsAndRefusesBadMaps)
{
    PathingRegionMap map;
    ASSERT_TRUE(LoadMap(MapBytes(4, 4, REGION_PORTAL_MARKER), map));
    EXPECT_TRUE(map.GetRegion(0)->m_NewLayout);
    EXPECT_EQ(map.GetRegion(0)->m_Portals.size(), 1u);
    ASSERT_TRUE(LoadMap(MapBytes(4, 4, 0x12345678u), map));
    EXPECT_FALSE(map.GetRegion(0)->m_NewLayout);
    EXPECT_TRUE(map.GetRegion(0)->m_Portals.empty());
    EXPECT_EQ(map.GetRegion(0)->m_Links[0].m_List, (std::vector<uint16_t>{1, 2}));

    EXPECT_FALSE(LoadMap(MapBytes(257, 4, REGION_PORTAL_MARKER), map));
    EXPECT_FALSE(LoadMap(MapBytes(4, 0, REGION_PORTAL_MARKER), map));
    EXPECT_EQ(map.GetRegionCount(), 0u);
    // A link to a region that does not exist, a run naming one.
    EXPECT_FALSE(LoadMap(MapBytes(4, 4, REGION_PORTAL_MARKER, 1), map));
    EXPECT_FALSE(LoadMap(MapBytes(4, 4, REGION_PORTAL_MARKER, 0, 5), map));
    // Every prefix is refused.
    const std::vector<uint8_t> whole = MapBytes(4, 4, REGION_PORTAL_MARKER);
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + n);
        EXPECT_FALSE(LoadMap(part, map)) << n;
    }
}

TEST(RegionMatrixTest, TestsCellsAndAnswersNotPassableOutside)
{
    RegionMatrix m;
    m.Create(5, 3);
    m.SetCell(4, 2);
    EXPECT_TRUE(m.Test(4, 2));
    EXPECT_FALSE(m.Test(3, 2));
    EXPECT_FALSE(m.Test(100, 100));
    EXPECT_EQ(m.GetStride(), 5u);
}

}  // namespace
