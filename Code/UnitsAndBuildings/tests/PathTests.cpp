// Paths, their pools and the grid path generator, on small levels whose region
// maps the level writer computes from a passability picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "World/ObjectGridTree.h"
#include "World/PathingRegionMap.h"
#include "World/RegionMatrix.h"
#include "z_standard/Z_Random.h"

namespace {

// A level of '.' (passable) and '#' (blocked) cells; row 0 is the first line.
struct PathLevel
{
    uint32_t columns = 0, rows = 0;
    RegionMatrix matrix;
    PathingRegionMap map;
    std::unique_ptr<GridPathGenerator> generator;

    explicit PathLevel(const std::vector<std::string>& picture, uint32_t maxSide = 16)
    {
        rows = static_cast<uint32_t>(picture.size());
        columns = static_cast<uint32_t>(picture[0].size());
        matrix.Create(columns, rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                if (picture[r][c] != '#')
                    matrix.SetCell(c, r);
        Finish(maxSide);
    }

    PathLevel(uint32_t side, const std::vector<uint8_t>& passable, uint32_t maxSide = 16)
    {
        columns = rows = side;
        matrix.Create(side, side);
        for (uint32_t i = 0; i < side * side; ++i)
            if (passable[i])
                matrix.SetCell(i % side, i / side);
        Finish(maxSide);
    }

    void Finish(uint32_t maxSide)
    {
        LevelWriter::ComputeRegionMap(matrix, columns, rows, nullptr, map, maxSide);
        map.SetWorldSize(2.0f * static_cast<float>(columns), 2.0f * static_cast<float>(rows));
        generator = std::make_unique<GridPathGenerator>(&map, &matrix, columns, rows, PATHING_CATEGORY_WALKER);
        InitPathPools(2.0f * static_cast<float>(columns), 2.0f * static_cast<float>(rows));
    }

    ~PathLevel() { FreePathPools(); }

    bool Blocked(int32_t c, int32_t r) const { return !generator->IsCellPassable(c, r); }
};

Z_Vector PathPoint(float x, float y) { return Z_Vector(x, y, 0.0f); }

// Every point each 0.25 units along the route that lies strictly inside a
// cell must be in a passable one.
bool PathAvoidsBlockedCells(const PathLevel& level, const Z_Vector& from, const Path& path)
{
    Z_Vector a = from;
    for (const PathNode* n = path.GetCurrentNode(); n != nullptr; n = n->m_Next) {
        const Z_Vector b = n->m_Position;
        const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const int32_t steps = static_cast<int32_t>(len / 0.25f) + 1;
        for (int32_t i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
            const float fx = x / 2 - std::floor(x / 2), fy = y / 2 - std::floor(y / 2);
            if (fx == 0.0f || fy == 0.0f)
                continue;
            if (level.Blocked(static_cast<int32_t>(std::floor(x / 2)), static_cast<int32_t>(std::floor(y / 2))))
                return false;
        }
        a = b;
    }
    return true;
}

const std::vector<std::string> kWallWithGap = {
    "..........", "..........", "..........", "#######.##", "..........", "..........",
};

}  // namespace

TEST(PathPool, RefusesThe2001stPathAndReusesTheLatestFreedFirst)
{
    PathLevel level({"....", "...."});
    std::vector<Path*> taken;
    for (uint32_t i = 0; i < PATH_POOL_SIZE; ++i) {
        Path* p = Path::Allocate();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetId(), i);  // creation order
        taken.push_back(p);
    }
    EXPECT_EQ(Path::Allocate(), nullptr);
    EXPECT_EQ(Path::Create(PathPoint(1, 1), PathPoint(3, 1), level.generator.get()), nullptr);
    EXPECT_EQ(CountFreePathNodes(), PATH_NODE_POOL_SIZE);

    Path::Free(taken[10]);
    Path::Free(taken[20]);
    EXPECT_EQ(FindUsedPath(20), nullptr);
    EXPECT_EQ(FindUsedPath(21), taken[21]);
    Path* again = Path::Create(PathPoint(1, 1), PathPoint(3, 1), level.generator.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), 20u);
    EXPECT_EQ(Path::Allocate()->GetId(), 10u);

    // Restoring under a saved id takes exactly that path.
    Path::Free(taken[5]);
    Path::Free(taken[6]);
    EXPECT_EQ(TakeFreePath(5), taken[5]);
    EXPECT_EQ(TakeFreePath(5), nullptr);
    EXPECT_EQ(Path::Allocate()->GetId(), 6u);
}

TEST(PathPool, NodeExhaustionFailsCleanlyAndFreeReturnsEveryNode)
{
    PathLevel level({"....", "...."});
    Path* hog = Path::Allocate();
    for (uint32_t i = 0; i < PATH_NODE_POOL_SIZE; ++i)
        ASSERT_NE(hog->PushBack(PathPoint(static_cast<float>(i % 8), 1)), nullptr);
    EXPECT_EQ(hog->PushBack(PathPoint(1, 1)), nullptr);
    EXPECT_EQ(hog->PushFront(PathPoint(1, 1)), nullptr);
    const uint32_t freePaths = CountFreePaths();
    EXPECT_EQ(Path::Create(PathPoint(1, 1), PathPoint(3, 1), level.generator.get()), nullptr);
    EXPECT_EQ(CountFreePaths(), freePaths);  // the path without a node went back
    Path::Free(hog);
    EXPECT_EQ(CountFreePathNodes(), PATH_NODE_POOL_SIZE);
    EXPECT_EQ(CountFreePaths(), PATH_POOL_SIZE);
}

TEST(Path, DirectRouteIsOneNodeFacingTheGoalAndPassedOnlyBeyondIt)
{
    PathLevel level(kWallWithGap);
    Path* path = Path::Create(PathPoint(1, 1), PathPoint(5, 4), level.generator.get());
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->GetNodeCount(), 1u);
    const PathNode* n = path->GetCurrentNode();
    EXPECT_NEAR(n->m_TravelDirection.x, 0.8f, 1e-6f);
    EXPECT_NEAR(n->m_TravelDirection.y, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(path->GetLength(PathPoint(1, 1)), 5.0f);

    Path::Free(path);

    // Level with the node (perpendicular to the travel direction): not passed.
    path = Path::Create(PathPoint(1, 1), PathPoint(5, 1), level.generator.get());
    const Z_Vector none;
    EXPECT_EQ(path->HasPassedNode(PathPoint(5, 3), none, 0), 0);
    EXPECT_EQ(path->HasPassedNode(PathPoint(4.9f, 3), none, 0), 0);
    EXPECT_EQ(path->HasPassedNode(PathPoint(5.1f, 3), none, 0), 1);
    // A steering target counts too, except on a detour node.
    EXPECT_EQ(path->HasPassedNode(PathPoint(4.9f, 3), PathPoint(4, 5), 1), 1);
    path->GetCurrentNode()->m_Detour = 1;
    EXPECT_EQ(path->HasPassedNode(PathPoint(4.9f, 3), PathPoint(4, 5), 1), 0);
    Path::Free(path);
}

TEST(Path, UnreachableGoalIsRefusedUnlessTheCheckIsSkipped)
{
    // The right part is an island behind a closed wall.
    PathLevel level({"....#...", "....#...", "....#...", "....#..."});
    const Z_Vector start = PathPoint(1, 1), island = PathPoint(13, 3);
    EXPECT_EQ(level.generator->CanReach(start, island), 0);
    EXPECT_EQ(Path::Create(start, island, level.generator.get()), nullptr);
    EXPECT_EQ(CountFreePaths(), PATH_POOL_SIZE);
    EXPECT_EQ(CountFreePathNodes(), PATH_NODE_POOL_SIZE);

    // Skipped: the goal moves to the first cell centre of the start's
    // component on the line back to the start.
    Path* path = Path::Create(start, island, level.generator.get(), 1);
    ASSERT_NE(path, nullptr);
    EXPECT_FLOAT_EQ(path->GetLastNode()->m_Position.x, 7.0f);
    EXPECT_FLOAT_EQ(path->GetLastNode()->m_Position.y, 3.0f);
    Path::Free(path);
}

TEST(PathGenerator, RouteThroughAGapCrossesPortalsAndAvoidsTheWall)
{
    PathLevel level(kWallWithGap, 4);
    const Z_Vector from = PathPoint(1, 1), to = PathPoint(1, 11);
    EXPECT_EQ(level.generator->IsDirectWalkable(from, to), 0);
    Path* path = Path::Create(from, to, level.generator.get());
    ASSERT_NE(path, nullptr);
    ASSERT_GE(path->GetNodeCount(), 2u);
    EXPECT_FLOAT_EQ(path->GetLastNode()->m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(path->GetLastNode()->m_Position.y, 11.0f);
    EXPECT_TRUE(PathAvoidsBlockedCells(level, from, *path));
    // Some waypoint lies in the gap's column (x 14..16) on the wall's row.
    bool throughGap = false;
    for (const PathNode* n = path->GetCurrentNode(); n; n = n->m_Next)
        throughGap |= n->m_Position.x >= 14 && n->m_Position.x <= 16 && n->m_Position.y >= 6 && n->m_Position.y <= 8;
    EXPECT_TRUE(throughGap);
    // Travel directions chain from the start through every node.
    Z_Vector a = from;
    for (const PathNode* n = path->GetCurrentNode(); n; n = n->m_Next) {
        Z_Vector d(n->m_Position.x - a.x, n->m_Position.y - a.y, 0);
        d.Normalize();
        EXPECT_NEAR(n->m_TravelDirection.x, d.x, 1e-5f);
        EXPECT_NEAR(n->m_TravelDirection.y, d.y, 1e-5f);
        a = n->m_Position;
    }
    EXPECT_GT(level.generator->GetPathLength(from, to), 20.0f);
    EXPECT_EQ(CountFreePaths(), PATH_POOL_SIZE - 1);  // the length query freed its path
    Path::Free(path);
}

// The length of a walk is the plain path's: a direct line's one leg, with
// the pools left as they were (the next path and node taken are the ones
// the plain path would have given back), and none while no path or no node
// is free.
TEST(PathGenerator, PathLengthIsThePlainPathsAndLeavesThePoolsAsTheyWere)
{
    PathLevel level(kWallWithGap, 4);
    PathGenerator& g = *level.generator;
    const Z_Vector from = PathPoint(1, 1), near = PathPoint(5.5f, 4.25f), far = PathPoint(1, 11);
    ASSERT_EQ(g.IsDirectWalkable(from, near), 1);
    ASSERT_EQ(g.IsDirectWalkable(from, far), 0);
    for (const Z_Vector& to : {near, far}) {
        Path* plain = Path::CreatePlain(from, to, &g, 1);
        ASSERT_NE(plain, nullptr);
        const float expected = plain->GetLength(from);
        const uint32_t id = plain->GetId();
        Path::Free(plain);
        EXPECT_EQ(g.GetPathLength(from, to), expected);
        Path* next = Path::Allocate();
        EXPECT_EQ(next->GetId(), id);
        Path::Free(next);
        EXPECT_EQ(CountFreePaths(), PATH_POOL_SIZE);
        EXPECT_EQ(CountFreePathNodes(), PATH_NODE_POOL_SIZE);
    }
    EXPECT_GT(g.GetPathLength(from, far), 20.0f);

    // Without a free node, or without a free path, there is no plain path.
    Path* hog = Path::Allocate();
    for (uint32_t i = 0; i < PATH_NODE_POOL_SIZE; ++i)
        ASSERT_NE(hog->PushBack(PathPoint(static_cast<float>(i % 8), 1)), nullptr);
    EXPECT_EQ(g.GetPathLength(from, near), 0.0f);
    Path::Free(hog);
    std::vector<Path*> taken;
    while (Path* p = Path::Allocate())
        taken.push_back(p);
    EXPECT_EQ(g.GetPathLength(from, near), 0.0f);
    for (Path* p : taken)
        Path::Free(p);
}

TEST(PathGenerator, StartAndGoalInOneRegionNeedNoWaypoints)
{
    PathLevel level(kWallWithGap, 4);
    Path* path = Path::Allocate();
    path->PushBack(PathPoint(5, 5));
    EXPECT_EQ(level.generator->Plan(PathPoint(3, 3), path), 1);
    EXPECT_EQ(path->GetNodeCount(), 1u);
    Path::Free(path);
}

TEST(PathGenerator, PassabilityStopsAtTheMapEdge)
{
    PathLevel level({"...#", "...#"});
    const float w = 8.0f;
    EXPECT_EQ(level.generator->IsPassable(PathPoint(w, 1)), 0);
    EXPECT_EQ(level.generator->IsPassable(PathPoint(w - 0.001f, 1)), 0);  // last column is blocked
    EXPECT_EQ(level.generator->IsPassable(PathPoint(6 - 0.001f, 1)), 1);
    EXPECT_EQ(level.generator->IsPassable(PathPoint(-0.001f, 1)), 0);
}

TEST(PathGenerator, BorderPointsBelongToTheRegionOnEitherSide)
{
    PathLevel level({"........"}, 2);  // regions of two cells: x 0..4, 4..8, ...
    const uint16_t left = level.map.GetRegionAt(3, 1), right = level.map.GetRegionAt(5, 1);
    ASSERT_NE(left, right);
    EXPECT_EQ(level.generator->IsPointInRegion(4, 1, left), 1);
    EXPECT_EQ(level.generator->IsPointInRegion(4, 1, right), 1);
    EXPECT_EQ(level.generator->IsPointInRegion(4.5f, 1, left), 0);
    EXPECT_EQ(level.generator->IsPointInComponent(4, 1, level.map.GetRegionId(left)), 1);
}

// The blocked centre cell (1, 1) of a 3 x 3 level: each octant tries its
// nearest edge first and steps 0.01 beyond the border.
TEST(PathGenerator, NearestPassableFollowsTheOctantTable)
{
    struct Case
    {
        float fx, fy;
        float ox, oy;  // expected point
    };
    // Cell (1, 1) spans 2..4; fx, fy are the position inside it (0..1).
    const Case cases[] = {
        {0.2f, 0.6f, 2 - 0.01f, 3.2f},      // octant 0: left
        {0.4f, 0.9f, 2.8f, 4 + 0.01f},      // octant 1: up
        {0.6f, 0.9f, 3.2f, 4 + 0.01f},      // octant 2: up
        {0.9f, 0.6f, 4 + 0.01f, 3.2f},      // octant 3: right
        {0.9f, 0.4f, 4 + 0.01f, 2.8f},      // octant 4: right
        {0.6f, 0.1f, 3.2f, 2 - 0.01f},      // octant 5: down
        {0.4f, 0.1f, 2.8f, 2 - 0.01f},      // octant 6: down
        {0.1f, 0.4f, 2 - 0.01f, 2.8f},      // octant 7: left
    };
    PathLevel level({"...", ".#.", "..."});
    for (const Case& c : cases) {
        Z_Vector out;
        ASSERT_EQ(level.generator->FindNearestPassable(PathPoint(2 + 2 * c.fx, 2 + 2 * c.fy), &out), 1);
        EXPECT_NEAR(out.x, c.ox, 1e-5f) << c.fx << "," << c.fy;
        EXPECT_NEAR(out.y, c.oy, 1e-5f) << c.fx << "," << c.fy;
    }
    // With the nearest edge closed the next in the octant's row wins (octant
    // 0: up after left), and with all eight closed the search gives up.
    PathLevel walled({"...", "##.", "..."});
    Z_Vector out;
    ASSERT_EQ(walled.generator->FindNearestPassable(PathPoint(2.4f, 3.2f), &out), 1);
    EXPECT_NEAR(out.x, 2.4f, 1e-5f);
    EXPECT_NEAR(out.y, 4.01f, 1e-5f);
    PathLevel closed({"###", "###", "###"});
    EXPECT_EQ(closed.generator->FindNearestPassable(PathPoint(3, 3), &out), 0);
}

TEST(PathGenerator, PlanFromABlockedCellStartsJustAcrossItsBorder)
{
    PathLevel level(kWallWithGap, 4);
    // Start inside the wall at (1.6, 6.8): cell (0, 3), octant 4; right is
    // wall too, so it steps down to y 5.99.
    Path* path = Path::Create(PathPoint(1.6f, 6.8f), PathPoint(1, 11), level.generator.get(), 1);
    ASSERT_NE(path, nullptr);
    EXPECT_GE(path->GetNodeCount(), 2u);
    EXPECT_TRUE(PathAvoidsBlockedCells(level, PathPoint(1.6f, 5.99f), *path));
    Path::Free(path);
}

namespace {

// Generated square levels: a wall with one gap, a forest, an island.
std::vector<uint8_t> MakePathTerrain(int kind, uint32_t side, uint32_t seed)
{
    std::vector<uint8_t> cells(side * side, 1);
    Z_Random random;
    random.Seed(seed);
    for (uint32_t r = 0; r < side; ++r)
        for (uint32_t c = 0; c < side; ++c) {
            uint8_t& cell = cells[r * side + c];
            if (kind == 0)
                cell = !(c == side / 2 && (r < side / 2 - 2 || r > side / 2 + 1));
            else if (kind == 1)
                cell = random.NextMod(100) >= 22;
            else {
                const int32_t dx = static_cast<int32_t>(c) - static_cast<int32_t>(side) * 3 / 4;
                const int32_t dy = static_cast<int32_t>(r) - static_cast<int32_t>(side) / 2;
                const int32_t d2 = dx * dx + dy * dy;
                cell = d2 < 100 || d2 > 200;  // an island ringed by water
            }
        }
    return cells;
}

// Open ground with about one cell in oneIn blocked, at random.
std::vector<uint8_t> SparseTerrain(uint32_t side, uint32_t seed, uint32_t oneIn)
{
    std::vector<uint8_t> cells(side * side);
    Z_Random random;
    random.Seed(seed);
    for (uint8_t& cell : cells)
        cell = random.NextMod(oneIn) != 0;
    return cells;
}

// Whether a walk over every cell the line crosses meets only passable ones.
bool WalksOverPassableCells(GridPathGenerator& g, const Z_Vector& from, const Z_Vector& to)
{
    return WalkGridLine(
               from.x, from.y, to.x, to.y, 2.0f, 2.0f,
               [](int32_t c, int32_t r, int32_t, void* user) {
                   return static_cast<GridPathGenerator*>(user)->IsCellPassable(c, r);
               },
               &g) != 0;
}

// The connected parts of a square picture's passable cells, numbered by a
// flood fill over the four side neighbours of each cell: two cells are
// joined by some walk when their numbers agree. Blocked cells get 0.
std::vector<uint32_t> FloodFillParts(uint32_t size, const std::vector<uint8_t>& passable)
{
    const int32_t side = static_cast<int32_t>(size);
    std::vector<uint32_t> part(static_cast<size_t>(side) * side, 0);
    uint32_t next = 0;
    std::vector<int32_t> stack;
    for (int32_t start = 0; start < side * side; ++start) {
        if (part[start] != 0 || !passable[start])
            continue;
        part[start] = ++next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int32_t at = stack.back();
            stack.pop_back();
            static const int32_t kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : kSteps) {
                const int32_t c = at % side + step[0], r = at / side + step[1];
                if (c < 0 || r < 0 || c >= side || r >= side || part[r * side + c] != 0 || !passable[r * side + c])
                    continue;
                part[r * side + c] = next;
                stack.push_back(r * side + c);
            }
        }
    }
    return part;
}

}  // namespace

// The node checksum of the seeded requests over every generated level. The
// optimised and the sanitizer builds (different compilers and levels of
// optimisation) must both reproduce this figure bit for bit.
constexpr uint64_t kSeededRouteChecksum = 0xd4995c777ad65ca6ull;

TEST(PathGenerator, SeededRequestsStayOnPassableGroundAndRepeatExactly)
{
    uint64_t total = 0;
    for (const uint32_t side : {128u, 256u}) {
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<uint8_t> terrain = MakePathTerrain(kind, side, 77);
            PathLevel level(side, terrain);
            const std::vector<uint32_t> parts = FloodFillParts(side, terrain);
            const auto partAt = [&](const Z_Vector& p) {
                return parts[static_cast<size_t>(p.y / 2.0f) * side + static_cast<size_t>(p.x / 2.0f)];
            };
            // One run per level: the figure below, which both builds must
            // reproduce, is what shows that the routes repeat exactly.
            uint64_t checksum = 0;
            {
                Z_Random random;
                random.Seed(1234 + static_cast<uint32_t>(kind) + side);
                uint64_t sum = 0;
                uint32_t refused = 0, planned = 0;
                for (int i = 0; i < (kind == 1 ? 3000 : 3500); ++i) {
                    auto pick = [&] {
                        for (;;) {
                            const uint32_t c = random.NextMod(side), r = random.NextMod(side);
                            if (!level.Blocked(static_cast<int32_t>(c), static_cast<int32_t>(r)))
                                return PathPoint(2.0f * static_cast<float>(c) + 1.0f,
                                                 2.0f * static_cast<float>(r) + 1.0f);
                        }
                    };
                    const Z_Vector from = pick(), to = pick();
                    const int32_t reach = level.generator->CanReach(from, to);
                    // Reachable exactly when a walk over the cells joins them.
                    EXPECT_EQ(reach != 0, partAt(from) == partAt(to)) << side << "/" << kind << " request " << i;
                    Path* path = Path::Create(from, to, level.generator.get());
                    if (!reach) {
                        EXPECT_EQ(path, nullptr);
                        ++refused;
                        continue;
                    }
                    ASSERT_NE(path, nullptr);
                    ++planned;
                    EXPECT_TRUE(PathAvoidsBlockedCells(level, from, *path)) << side << "/" << kind << " request " << i;
                    EXPECT_EQ(path->GetLastNode()->m_Position.x, to.x);
                    EXPECT_EQ(path->GetLastNode()->m_Position.y, to.y);
                    for (const PathNode* n = path->GetCurrentNode(); n; n = n->m_Next) {
                        uint32_t bits[2];
                        std::memcpy(&bits[0], &n->m_Position.x, 4);
                        std::memcpy(&bits[1], &n->m_Position.y, 4);
                        sum = sum * 1000003u + bits[0] * 31u + bits[1];
                    }
                    Path::Free(path);
                }
                EXPECT_GT(planned, 0u);
                if (kind == 2) {
                    EXPECT_GT(refused, 0u);
                }
                checksum = sum;
            }
            EXPECT_EQ(CountFreePaths(), PATH_POOL_SIZE);
            total = total * 0x100000001B3ull + checksum;
        }
    }
    std::printf("seeded route checksum: 0x%016llx\n", static_cast<unsigned long long>(total));
    EXPECT_EQ(total, kSeededRouteChecksum);
}

// Two mirror-image routes around a blocked cell cost exactly the same; the
// open list keeps equal costs in arrival order, so the route follows the
// start region's first link, and swapping the start's links swaps the route.
// The straight-line test answers from each cell's distance to the nearest
// blocked cell where it can; its answers must be those of walking every cell
// the line crosses (after the shared-region shortcut), on open, dense and
// ringed and sparsely blocked ground, near the edges, from points off the
// grid and along or a hair beside cell borders.
TEST(PathGenerator, StraightLinesAnswerAsAWalkOverTheirCells)
{
    for (int kind = 0; kind < 4; ++kind) {
        const uint32_t side = 96;
        // Kind 3: open ground with one cell in fifty blocked.
        const std::vector<uint8_t> cells = kind == 3 ? SparseTerrain(side, 99, 50) : MakePathTerrain(kind, side, 31);
        PathLevel level(side, cells);
        GridPathGenerator& g = *level.generator;
        Z_Random random;
        random.Seed(4321 + static_cast<uint32_t>(kind));
        uint32_t walkable = 0;
        const int count = 40000 / OT_TEST_WORK_DIVISOR;
        for (int i = 0; i < count; ++i) {
            const float world = 2.0f * static_cast<float>(side);
            // Every fifth line runs between cell corners, and every fifth
            // between points on or a hair off cell borders (lines grazing
            // blocked cells and ends on the edge of one).
            auto onGrid = [&](float v) {
                if (i % 5 == 0)
                    return 2.0f * std::floor(v / 2.0f);
                if (i % 5 == 1) {
                    static constexpr float kHairs[] = {0.0f, 1e-5f, -1e-5f, 2e-3f, -2e-3f, 0.015f, -0.015f};
                    return 2.0f * std::floor(v / 2.0f) + kHairs[random.NextMod(7)];
                }
                return v;
            };
            const Z_Vector from =
                PathPoint(onGrid(random.NextFloat(-4.0f, world + 4.0f)), onGrid(random.NextFloat(-4.0f, world + 4.0f)));
            // Short, middling and map-long lines.
            const float reach = i % 3 == 0 ? 6.0f : i % 3 == 1 ? 40.0f : world;
            const Z_Vector to = PathPoint(onGrid(from.x + random.NextFloat(-reach, reach)),
                                          onGrid(from.y + random.NextFloat(-reach, reach)));
            int32_t expected = 0;
            const uint16_t region = g.GetRegionMap()->GetRegionAt(from.x, from.y);
            if (region != REGION_NONE && g.IsPointInRegion(to.x, to.y, region)) {
                expected = 1;
            } else {
                expected = WalksOverPassableCells(g, from, to);
            }
            ASSERT_EQ(g.IsDirectWalkable(from, to), expected)
                << "kind " << kind << " from " << from.x << "," << from.y << " to " << to.x << "," << to.y;
            walkable += static_cast<uint32_t>(expected);
        }
        // Both answers occur often on every ground.
        EXPECT_GT(walkable, static_cast<uint32_t>(count) / 20) << kind;
        EXPECT_LT(walkable, static_cast<uint32_t>(count) * 19 / 20) << kind;
    }
}

// A cone's yes holds for every line to its end from a point within its
// reach of its start: corners, edges and inside points of the reach square,
// walked over every cell they cross, on dense, ringed and sparse ground.
TEST(PathGenerator, ConeAnswersHoldForEveryStartWithinReach)
{
    for (int kind = 0; kind < 3; ++kind) {
        const uint32_t side = 96;
        const std::vector<uint8_t> cells = kind == 2 ? SparseTerrain(side, 7, 40) : MakePathTerrain(kind, side, 57);
        PathLevel level(side, cells);
        GridPathGenerator& g = *level.generator;
        auto walk = [&](const Z_Vector& from, const Z_Vector& to) { return WalksOverPassableCells(g, from, to); };
        Z_Random random;
        random.Seed(977 + static_cast<uint32_t>(kind));
        const float world = 2.0f * static_cast<float>(side);
        uint32_t cones = 0;
        const int count = 6000 / OT_TEST_WORK_DIVISOR;
        for (int i = 0; i < count; ++i) {
            static constexpr float kReaches[] = {0.35f, 0.75f, 1.5f, 3.0f};
            const float reach = kReaches[random.NextMod(4)];
            // Ends on a cell border or a hair beside one every third line.
            auto place = [&](float v) {
                if (i % 3 != 0)
                    return v;
                static constexpr float kHairs[] = {0.0f, 1e-5f, -1e-5f, 2e-3f, -2e-3f};
                return 2.0f * std::floor(v / 2.0f) + kHairs[random.NextMod(5)];
            };
            const Z_Vector from = PathPoint(place(random.NextFloat(0.0f, world)), place(random.NextFloat(0.0f, world)));
            const float span = i % 2 == 0 ? 12.0f : 60.0f;
            const Z_Vector to = PathPoint(place(from.x + random.NextFloat(-span, span)),
                                          place(from.y + random.NextFloat(-span, span)));
            if (!g.IsConeWalkable(from, reach, to))
                continue;
            ++cones;
            ASSERT_TRUE(walk(from, to)) << "kind " << kind << " line " << i;
            for (int q = 0; q < 24; ++q) {
                float ex, ey;
                if (q < 8) {
                    static constexpr int kSquare[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1},
                                                          {1, 1},   {1, 0},  {1, -1}, {0, -1}};
                    ex = reach * static_cast<float>(kSquare[q][0]);
                    ey = reach * static_cast<float>(kSquare[q][1]);
                } else {
                    ex = random.NextFloat(-reach, reach);
                    ey = random.NextFloat(-reach, reach);
                }
                const Z_Vector start = PathPoint(from.x + ex, from.y + ey);
                if (std::fabs(static_cast<double>(start.x) - from.x) > reach ||
                    std::fabs(static_cast<double>(start.y) - from.y) > reach)
                    continue;
                ASSERT_TRUE(walk(start, to)) << "kind " << kind << " line " << i << " start " << start.x << ","
                                             << start.y << " reach " << reach << " to " << to.x << "," << to.y;
                ASSERT_EQ(g.IsDirectWalkable(start, to), 1);
            }
        }
        // Cones are answered on every ground.
        EXPECT_GT(cones, static_cast<uint32_t>(count) / 100) << kind;
    }
}

TEST(PathGenerator, EqualCostRoutesFollowTheOrderOfArrival)
{
    PathLevel level({"...", ".#.", "..."}, 1);  // one region per cell
    const Z_Vector from = PathPoint(1, 3), to = PathPoint(5, 3);
    auto side = [&](GridPathGenerator& generator) {
        Path* path = Path::Create(from, to, &generator);
        EXPECT_NE(path, nullptr);
        if (path == nullptr)
            return 0.0f;
        EXPECT_GE(path->GetNodeCount(), 2u);
        const float y = path->GetCurrentNode()->m_Position.y;
        Path::Free(path);
        return y < 3.0f ? -1.0f : 1.0f;
    };
    const uint16_t start = level.map.GetRegionAt(from.x, from.y);
    const PathingRegion* startRegion = level.map.GetRegion(start);
    ASSERT_EQ(startRegion->GetLinkCount(), 2u);
    auto sideOf = [&](uint32_t region) {
        const PathingRegion* r = level.map.GetRegion(region);
        return 2.0f * static_cast<float>(r->m_Words[3]) > 3.0f ? 1.0f : -1.0f;  // first row
    };
    const float first = sideOf(startRegion->m_Links[0].m_Neighbour);
    EXPECT_NE(first, sideOf(startRegion->m_Links[1].m_Neighbour));
    EXPECT_EQ(side(*level.generator), first);

    // The same map with the start region's two links (and portals) swapped.
    std::vector<PathingRegion> regions;
    for (uint32_t i = 0; i < level.map.GetRegionCount(); ++i)
        regions.push_back(*level.map.GetRegion(i));
    std::swap(regions[start].m_Links[0], regions[start].m_Links[1]);
    std::swap(regions[start].m_Portals[0], regions[start].m_Portals[1]);
    std::vector<std::vector<uint8_t>> rows;
    for (uint32_t r = 0; r < level.map.GetRowCount(); ++r) {
        uint32_t bytes = 0;
        const uint8_t* row = level.map.GetRow(r, &bytes);
        rows.emplace_back(row, row + bytes);
    }
    PathingRegionMap swapped;
    swapped.Assign(level.map.GetWidth(), level.map.GetHeight(), regions, rows);
    swapped.SetWorldSize(6.0f, 6.0f);
    GridPathGenerator generator(&swapped, &level.matrix, level.columns, level.rows);
    EXPECT_EQ(side(generator), -first);
}
