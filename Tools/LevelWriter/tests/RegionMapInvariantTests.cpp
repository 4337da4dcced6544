// The writer's region maps, checked against an independent flood fill of the
// passable cells, for the test fixture and every level of the game's data.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"
#include "support/LevelFixture.h"

namespace {

// Takes level text from a fixture, an inline script or a data file, builds it, and compares the
// resulting region maps with the passability matrix they must describe. CheckLevel drives the
// round trip through bytes and hands the loaded level to CheckCategory once per pathing category;
// the later tests query freshly built levels directly. A fatal assertion inside a helper leaves
// only that helper, so the remaining categories are still checked after one fails. A file that
// cannot be opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Works in three passes that build on each other: cells against regions, regions against their
// links, then whole components against a flood fill made from the matrix alone.
void CheckCategory(const Level& level, int32_t category)
{
    SCOPED_TRACE(category);
    const Terrain& t = *level.GetTerrain();
    const uint32_t W = t.GetCellsAcross(), H = t.GetCellsDown();
    const RegionMatrix& matrix = *level.GetPathingCategoryObject(category);
    const PathingRegionMap& map = *level.GetPathingCategoryGrid(category);
    ASSERT_EQ(map.GetWidth(), W);
    ASSERT_EQ(map.GetHeight(), H);
    const uint32_t count = map.GetRegionCount();

    // Regions cover exactly the passable cells, each region exactly its
    // rectangle (so every region is convex).
    std::vector<uint32_t> cellsOf(count, 0);
    for (uint32_t r = 0; r < H; ++r) {
        for (uint32_t c = 0; c < W; ++c) {
            const uint16_t id = map.GetRegionOfCell(c, r);
            ASSERT_EQ(id != REGION_NONE, matrix.Test(c, r) != 0) << c << ", " << r;
            // Cells are 2 units wide, so 2c + 1 is a cell's centre: cell 3 spans 6 to 8 and is
            // sampled at 7.
            ASSERT_EQ(map.GetRegionAt(2.0f * c + 1.0f, 2.0f * r + 1.0f), id);
            if (id == REGION_NONE)
                continue;
            ASSERT_LT(id, count);
            const PathingRegion& region = *map.GetRegion(id);
            ASSERT_EQ(region.m_Index, id);
            // Words 1 and 2 bound the columns and words 3 and 4 the rows, with the upper bounds
            // exclusive.
            ASSERT_TRUE(c >= region.m_Words[1] && c < region.m_Words[2] && r >= region.m_Words[3] &&
                        r < region.m_Words[4]);
            ++cellsOf[id];
        }
    }
    for (uint32_t n = 0; n < count; ++n) {
        const PathingRegion& region = *map.GetRegion(n);
        // Every counted cell was already found inside the rectangle, so an equal count proves
        // there are no holes. Columns 2 to 5 and rows 1 to 3 must give 3 * 2 = 6 cells.
        ASSERT_EQ(cellsOf[n], (region.m_Words[2] - region.m_Words[1]) * (region.m_Words[4] - region.m_Words[3]));
        ASSERT_EQ(region.m_Words[0], cellsOf[n]);
        // Links are symmetric and their portals lie on the shared border.
        ASSERT_EQ(region.m_Portals.size(), region.m_Links.size());
        for (uint32_t l = 0; l < region.GetLinkCount(); ++l) {
            const uint32_t other = region.m_Links[l].m_Neighbour;
            ASSERT_LT(other, count);
            uint32_t back = 0;
            // The link back may sit at a different position in the neighbour's list, so its index
            // is needed to fetch the matching portal.
            ASSERT_TRUE(map.GetRegion(other)->FindLink(n, &back));
            const PathingRegionPortal& p = region.m_Portals[l];
            const PathingRegionPortal& q = map.GetRegion(other)->m_Portals[back];
            EXPECT_TRUE(p.m_X1 == q.m_X1 && p.m_Y1 == q.m_Y1 && p.m_X2 == q.m_X2 && p.m_Y2 == q.m_Y2);
            ASSERT_TRUE(p.m_X1 == p.m_X2 || p.m_Y1 == p.m_Y2);
            ASSERT_GT(std::abs(p.m_X2 - p.m_X1) + std::abs(p.m_Y2 - p.m_Y1), 0.0f);
            // The cells on the two sides of the portal's midpoint belong to the
            // two regions.
            float mx, my;
            ASSERT_TRUE(region.GetPortalMidpoint(l, &mx, &my));
            // Steps a quarter of a cell across the border: a vertical portal at x = 6 is sampled
            // at 5.5 and 6.5, in columns 2 and 3. Either region may be on either side, since each
            // link is visited from both ends.
            const float dx = p.m_X1 == p.m_X2 ? 0.5f : 0.0f, dy = p.m_X1 == p.m_X2 ? 0.0f : 0.5f;
            const uint16_t a = map.GetRegionAt(mx - dx, my - dy), b = map.GetRegionAt(mx + dx, my + dy);
            EXPECT_TRUE((a == n && b == other) || (a == other && b == n)) << n << " " << other;
            EXPECT_EQ(region.m_Component, map.GetRegion(other)->m_Component);
        }
    }

    // Components equal the connected components of the passable cells.
    std::vector<int32_t> fill(static_cast<size_t>(W) * H, -1);
    int32_t components = 0;
    for (uint32_t start = 0; start < W * H; ++start) {
        if (fill[start] >= 0 || !matrix.Test(start % W, start / W))
            continue;
        std::vector<uint32_t> stack = {start};
        fill[start] = components;
        while (!stack.empty()) {
            const uint32_t cell = stack.back();
            stack.pop_back();
            const uint32_t c = cell % W, r = cell / W;
            // At column or row 0 the unsigned subtraction wraps to 4294967295, which the bounds
            // test below rejects. That test must therefore stay ahead of the matrix and fill
            // look-ups.
            const uint32_t next[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
            for (const auto& nb : next) {
                if (nb[0] >= W || nb[1] >= H || !matrix.Test(nb[0], nb[1]) || fill[nb[1] * W + nb[0]] >= 0)
                    continue;
                // Marking on push rather than on pop keeps a cell from being stacked twice.
                fill[nb[1] * W + nb[0]] = components;
                stack.push_back(nb[1] * W + nb[0]);
            }
        }
        ++components;
    }
    // Both directions are needed: toRegion alone would miss two separate areas sharing one
    // component id, and toFill alone would miss one area split between two ids.
    std::map<int32_t, uint32_t> toRegion;
    std::map<uint32_t, int32_t> toFill;
    for (uint32_t cell = 0; cell < W * H; ++cell) {
        if (fill[cell] < 0)
            continue;
        const uint32_t component = map.GetRegionId(map.GetRegionOfCell(cell % W, cell / W));
        // emplace keeps an existing entry, so the first cell of an area fixes the pairing and
        // later cells are compared with it.
        auto a = toRegion.emplace(fill[cell], component).first;
        auto b = toFill.emplace(component, fill[cell]).first;
        ASSERT_EQ(a->second, component);
        ASSERT_EQ(b->second, fill[cell]);
    }
    EXPECT_EQ(toRegion.size(), static_cast<size_t>(components));
}

void CheckLevel(const std::string& text)
{
    Terrain_SetResourceLoading(false);
    // Both levels are static and refilled by each call, so references into them hold only until
    // the next one.
    static Level built, loaded;
    std::string error;
    ASSERT_TRUE(LevelWriter::BuildLevel(text, built, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LevelWriter::WriteLevel(built, LEVEL_VERSION_CURRENT, bytes, &error));
    ASSERT_TRUE(loaded.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("level")));
    for (int32_t c : {PATHING_CATEGORY_AI, PATHING_CATEGORY_FLOATER, PATHING_CATEGORY_WALKER})
        CheckCategory(loaded, c);
    // The building-placement matrix has no region map.
    EXPECT_EQ(loaded.GetPathingCategoryGrid(PATHING_CATEGORY_BUILDING_PLACEMENT), nullptr);
    // Look-ups of the loaded level agree with the writer's for every cell.
    for (int32_t c : {PATHING_CATEGORY_AI, PATHING_CATEGORY_FLOATER, PATHING_CATEGORY_WALKER}) {
        const PathingRegionMap& a = *built.GetPathingCategoryGrid(c);
        const PathingRegionMap& b = *loaded.GetPathingCategoryGrid(c);
        // Starting at 0.25 with a step of 0.5 puts four samples per axis in each cell (0.25, 0.75,
        // 1.25, 1.75 for the first) and none on a border.
        for (float y = 0.25f; y < 2.0f * a.GetHeight(); y += 0.5f)
            for (float x = 0.25f; x < 2.0f * a.GetWidth(); x += 0.5f)
                ASSERT_EQ(a.GetRegionAt(x, y), b.GetRegionAt(x, y));
    }
    EXPECT_EQ(loaded.GetRegionValue(0), static_cast<float>(loaded.GetPathingCategoryGrid(0)->GetRegion(0)->m_Words[0]));
}

TEST(RegionMapTest, FixtureLevel)
{
    CheckLevel(kSmallLevel);
}

TEST(RegionMapTest, WallWithAGapJoinsTwoHalvesOnlyThroughTheGap)
{
    // 32 by 16 cells make 64 by 32 units, so a wall along x = 32 from y = 0 to 32 cuts the level
    // in two except at the gap.
    const char* text = "size 32 16\nheight wall 32 0 32 32 3 10 gap 32 16 3\n";
    CheckLevel(text);
    static Level l;
    ASSERT_TRUE(LevelWriter::BuildLevel(text, l, nullptr));
    const PathingRegionMap& map = *l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    // This comparison has to come before the rebuild below, because map refers into l.
    EXPECT_EQ(map.GetRegionId(map.GetRegionAt(5, 5)), map.GetRegionId(map.GetRegionAt(60, 5)));
    ASSERT_TRUE(LevelWriter::BuildLevel("size 32 16\nheight wall 32 0 32 32 3 10\n", l, nullptr));
    const PathingRegionMap& closed = *l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    EXPECT_NE(closed.GetRegionId(closed.GetRegionAt(5, 5)), closed.GetRegionId(closed.GetRegionAt(60, 5)));
    // x = 32.5 falls in column 16, on the wall itself.
    EXPECT_EQ(closed.GetRegionAt(32.5f, 5), REGION_NONE);
}

TEST(RegionMapTest, GameLevels)
{
    for (const char* name : {"Test Valley (2).txt", "Test Crossing (4).txt", "Center Ring (8).txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(std::string(OT_LEVEL_SOURCES) + "/" + name);
        // Stops here when the source is missing, since ReadFile reports that only as empty text.
        ASSERT_FALSE(text.empty());
        CheckLevel(text);
    }
}

}  // namespace

namespace {

TEST(RegionMapTest, EveryStartOfAGameLevelReachesEveryOther)
{
    for (const char* name : {"Test Valley (2).txt", "Test Crossing (4).txt", "Center Ring (8).txt"}) {
        SCOPED_TRACE(name);
        static Level l;
        std::string error;
        ASSERT_TRUE(LevelWriter::BuildLevel(ReadFile(std::string(OT_LEVEL_SOURCES) + "/" + name), l, &error)) << error;
        const PathingRegionMap& map = *l.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
        ASSERT_EQ(l.m_StartPositions.size(), static_cast<size_t>(l.m_HeaderValues[2]));
        const uint32_t first =
            map.GetRegionId(map.GetRegionAt(l.m_StartPositions[0].m_Position[0], l.m_StartPositions[0].m_Position[1]));
        // Without this, starts that all stood on impassable ground could still compare equal
        // below.
        ASSERT_NE(first, REGION_NONE);
        for (const StartPosition& s : l.m_StartPositions)
            EXPECT_EQ(map.GetRegionId(map.GetRegionAt(s.m_Position[0], s.m_Position[1])), first)
                << s.m_Position[0] << ", " << s.m_Position[1];
    }
}

}  // namespace
