#include "World/ObjectGridTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Z_Rasterizer/Z_Rasterizer.h"
#include "z_standard/Z_Frustum.h"

namespace {

constexpr float kWorld = 256.0f;  // cells of 8 with 5 levels

std::vector<uint32_t> ChildrenOf(const ObjectGridTree& t, uint32_t node)
{
    (void)t;
    return {4 * node + 4, 4 * node + 5, 4 * node + 6, 4 * node + 7};
}

TEST(ObjectGridTreeTest, BuildLaysOutTheQuadtree)
{
    ObjectGridTree t;
    t.Build(kWorld, kWorld, 5);
    EXPECT_EQ(t.GetCellsAcross(), 32u);
    EXPECT_EQ(t.GetCellCount(), 1024u);
    EXPECT_EQ(t.GetNodeCount(), 1364u);
    EXPECT_EQ(t.GetFirstLeaf(), 340u);
    // Child order: low-x low-y, high-x low-y, low-x high-y, high-x high-y.
    // Node 0 holds the 16 x 16 block at the origin, its first child the 8 x 8
    // one, and so on down to cell 0.
    EXPECT_EQ(t.GetLeafOfCell(0), 340u);
    EXPECT_EQ(t.GetLeafOfCell(1), 341u);
    EXPECT_EQ(t.GetLeafOfCell(32), 342u);
    EXPECT_EQ(t.GetLeafOfCell(33), 343u);
    EXPECT_EQ(t.GetLeafOfCell(2), 344u);
    // The last cell is the last leaf (every last child).
    EXPECT_EQ(t.GetLeafOfCell(1023), 1363u);
    for (uint32_t cell = 0; cell < 1024; ++cell)
        ASSERT_EQ(t.GetCellOfLeaf(t.GetLeafOfCell(cell)), cell);
    for (uint32_t n = 0; n < t.GetNodeCount(); ++n)
        ASSERT_EQ(t.GetNode(n).m_Index, static_cast<int32_t>(n));

    // Cells row by row; the far edge and beyond are clamped into the grid.
    EXPECT_EQ(t.CellIndex(9.0f, 17.0f), 2 * 32 + 1);
    EXPECT_EQ(t.CellIndex(kWorld, kWorld), 1023);
    EXPECT_EQ(t.CellIndex(-5.0f, 300.0f), 31 * 32);
    EXPECT_EQ(t.CellIndex(std::nanf(""), 0.0f), 0);
}

struct TreeObject {
    GameObject object;
    TreeObject(float x, float y, float half)
    {
        object.SetHandle(0, OBJECT_CLASS_WORLD_OBJECT);
        object.Activate();
        object.m_Position.Set(x, y, 1.0f);
        object.m_BoxHalfExtents.Set(half, half, half);
    }
};

// The sphere of a leaf straight from the objects of its cell.
void ExpectLeafMatchesObjects(const ObjectGridTree& t, uint32_t cell)
{
    const ObjectGridTree::Node& n = t.GetNode(t.GetLeafOfCell(cell));
    const GameObject* o = t.GetCellHead(cell);
    if (o == nullptr) {
        EXPECT_EQ(n.m_Radius, 0.0f) << cell;
        return;
    }
    Z_Vector lo = o->m_Position - o->m_BoxHalfExtents, hi = o->m_Position + o->m_BoxHalfExtents;
    for (o = o->m_pGridNext; o; o = o->m_pGridNext)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], o->m_Position[k] - o->m_BoxHalfExtents[k]);
            hi[k] = std::max(hi[k], o->m_Position[k] + o->m_BoxHalfExtents[k]);
        }
    EXPECT_NEAR(n.m_Radius, (hi - lo).Length() / 2.0f, 1e-4f) << cell;
    const Z_Vector c = lo + (hi - lo) * 0.5f;
    EXPECT_NEAR(n.m_Centre.x, c.x, 1e-4f);
    EXPECT_NEAR(n.m_Centre.y, c.y, 1e-4f);
}

TEST(ObjectGridTreeTest, BoundsAfterRandomMovesEqualAFreshBuild)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(0.0f, kWorld);
    std::uniform_real_distribution<float> size(0.1f, 6.0f);
    std::vector<std::unique_ptr<TreeObject>> objects;
    std::vector<bool> filed;
    ObjectGridTree t;
    t.Build(kWorld, kWorld, 5);
    for (int i = 0; i < 300; ++i) {
        objects.push_back(std::make_unique<TreeObject>(pos(rng), pos(rng), size(rng)));
        t.AddObject(&objects.back()->object);
        filed.push_back(true);
    }
    for (int step = 0; step < 20000; ++step) {
        const size_t i = rng() % objects.size();
        GameObject& o = objects[i]->object;
        const uint32_t what = rng() % 10;
        if (!filed[i]) {
            o.m_Position.Set(pos(rng), pos(rng), 1.0f);
            t.AddObject(&o);
            filed[i] = true;
        } else if (what == 0) {
            t.DetachObject(&o);
            EXPECT_EQ(o.m_GridCell, -1);
            filed[i] = false;
        } else if (what < 5) {
            // A small move, often within the cell.
            o.m_Position.x = std::clamp(o.m_Position.x + (pos(rng) - kWorld / 2) / 64.0f, 0.0f, kWorld);
            o.m_Position.y = std::clamp(o.m_Position.y + (pos(rng) - kWorld / 2) / 64.0f, 0.0f, kWorld);
            t.MoveObject(&o);
        } else {
            o.m_Position.Set(pos(rng), pos(rng), 1.0f);
            o.m_BoxHalfExtents.Set(size(rng), size(rng), size(rng));
            t.MoveObject(&o);
        }
        if (step % 97 == 0)
            t.UpdateBounds();
    }
    t.UpdateBounds();
    EXPECT_EQ(t.GetDirtyCount(), 0u);

    ObjectGridTree fresh;
    fresh.Build(kWorld, kWorld, 5);
    // Filed in the same cell-list order, though the spheres do not depend on it.
    std::vector<GameObject*> order;
    for (uint32_t cell = 0; cell < t.GetCellCount(); ++cell) {
        std::vector<GameObject*> list;
        for (GameObject* o = t.GetCellHead(cell); o; o = o->m_pGridNext)
            list.push_back(o);
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            order.push_back(*it);
    }
    // The fresh tree re-links the objects, so it gets objects of its own.
    std::vector<std::unique_ptr<TreeObject>> copies;
    for (GameObject* o : order) {
        copies.push_back(std::make_unique<TreeObject>(o->m_Position.x, o->m_Position.y, 0));
        copies.back()->object.m_BoxHalfExtents = o->m_BoxHalfExtents;
        copies.back()->object.m_Position = o->m_Position;
        fresh.AddObject(&copies.back()->object);
    }
    fresh.UpdateBounds();
    for (uint32_t n = 0; n < t.GetNodeCount(); ++n) {
        const ObjectGridTree::Node& a = t.GetNode(n);
        const ObjectGridTree::Node& b = fresh.GetNode(n);
        ASSERT_EQ(a.m_Radius, b.m_Radius) << n;
        ASSERT_EQ(a.m_Centre, b.m_Centre) << n;
    }
    for (uint32_t cell = 0; cell < t.GetCellCount(); ++cell)
        ExpectLeafMatchesObjects(t, cell);
    // Each inner sphere holds its children's spheres.
    for (uint32_t n = 0; n < t.GetFirstLeaf(); ++n)
        for (uint32_t c : ChildrenOf(t, n)) {
            const ObjectGridTree::Node& p = t.GetNode(n);
            const ObjectGridTree::Node& k = t.GetNode(c);
            if (k.m_Radius == 0.0f)
                continue;
            ASSERT_LE(p.m_Centre.Distance(k.m_Centre) + k.m_Radius, p.m_Radius * 1.0001f + 1e-3f) << n << " " << c;
        }
}

TEST(ObjectGridTreeTest, DirtyQueueTouchesOnlyWhatChanged)
{
    ObjectGridTree t;
    t.Build(kWorld, kWorld, 5);
    TreeObject a(1.0f, 1.0f, 0.5f), b(12.0f, 1.0f, 0.5f);
    t.AddObject(&a.object);
    EXPECT_EQ(t.GetDirtyCount(), 1u);
    t.UpdateBounds();
    const uint32_t leaf = t.GetLeafOfCell(0);
    EXPECT_GT(t.GetNode(leaf).m_Radius, 0.0f);
    EXPECT_GT(t.GetNode(0).m_Radius, 0.0f);

    // A move within the cell that leaves the sphere as it was queues the leaf
    // only; its parent is not queued.
    t.MoveObject(&a.object);
    EXPECT_EQ(t.GetDirtyCount(), 1u);
    t.UpdateBounds();
    EXPECT_EQ(t.GetDirtyCount(), 0u);

    // Two objects moving into two leaves of one parent in the same frame
    // queue the parent once, and its sphere covers both.
    a.object.m_Position.Set(9.0f, 1.0f, 1.0f);   // cell 1
    t.MoveObject(&a.object);
    t.AddObject(&b.object);                      // cell 1 as well
    a.object.m_Position.Set(1.0f, 9.0f, 1.0f);   // cell 32
    t.MoveObject(&a.object);
    EXPECT_EQ(t.GetDirtyCount(), 3u);  // leaves of cells 0, 1 and 32
    t.UpdateBounds();
    const ObjectGridTree::Node& parent = t.GetNode(t.GetLeafOfCell(0) / 4 - 1);
    for (const TreeObject* o : {&a, &b})
        EXPECT_LE(parent.m_Centre.Distance(o->object.m_Position), parent.m_Radius + 1e-4f);
    EXPECT_EQ(t.GetNode(t.GetLeafOfCell(0)).m_Radius, 0.0f);

    // When the last objects leave, leaf and parents go back to radius 0.
    t.DetachObject(&a.object);
    t.DetachObject(&b.object);
    t.UpdateBounds();
    for (uint32_t n = 0; n < t.GetNodeCount(); ++n)
        ASSERT_EQ(t.GetNode(n).m_Radius, 0.0f) << n;
}

TEST(ObjectGridTreeTest, RemovingAnObjectThatTheCellDoesNotHoldIsFatal)
{
    setenv("OT_HEADLESS", "1", 1);
    ObjectGridTree t;
    t.Build(kWorld, kWorld, 5);
    TreeObject a(1.0f, 1.0f, 0.5f);
    t.AddObject(&a.object);
    EXPECT_DEATH(t.RemoveObject(5, &a.object), "ObjectGridTree::RemoveObject\\(\\) failed\\.");
    a.object.m_GridCell = 40;  // out of step with its list
    EXPECT_DEATH(t.DetachObject(&a.object), "RemoveObject\\(\\) failed");
    a.object.m_GridCell = -1;
    EXPECT_DEATH(t.DetachObject(&a.object), "RemoveObject\\(\\) failed");
    a.object.m_GridCell = 0;
    t.DetachObject(&a.object);
    // Detaching from a tree that is not built does nothing.
    ObjectGridTree none;
    none.DetachObject(&a.object);
}

int32_t sViewTests = 0;
int32_t LeftOf47_8(const Z_Vector& centre, const Z_Vector&, const Z_Frustum&, uint32_t, uint32_t)
{
    ++sViewTests;
    return centre.x < 47.8f ? 1 : 0;
}
int32_t sForgets = 0;
std::vector<GameObject*> sCollected;

// The rasterizer's frustum as an axis-aligned box: x from -100 to maxX, y and
// z from -100 to 100.
void SetBoxFrustum(float maxX)
{
    gRastFrustumPlanes[0].Set(Z_Vector(-1, 0, 0), Z_Vector(-100, 0, 0));
    gRastFrustumPlanes[1].Set(Z_Vector(1, 0, 0), Z_Vector(maxX, 0, 0));
    gRastFrustumPlanes[2].Set(Z_Vector(0, -1, 0), Z_Vector(0, -100, 0));
    gRastFrustumPlanes[3].Set(Z_Vector(0, 1, 0), Z_Vector(0, 100, 0));
    gRastFrustumPlanes[4].Set(Z_Vector(0, 0, -1), Z_Vector(0, 0, -100));
    gRastFrustumPlanes[5].Set(Z_Vector(0, 0, 1), Z_Vector(0, 0, 100));
}

TEST(ObjectGridTreeTest, CollectVisibleFillsTheListsOfTheClasses)
{
    ObjectGridTree t;
    t.Build(kWorld, kWorld, 5);
    std::vector<std::unique_ptr<GameObject>> objects;
    auto add = [&](float x, float y, uint32_t classId) {
        objects.push_back(std::make_unique<GameObject>());
        GameObject* o = objects.back().get();
        o->SetHandle(static_cast<uint32_t>(objects.size()), classId);
        o->Activate();
        o->m_Position.Set(x, y, 0);
        o->m_BoxHalfExtents.Set(0.5f, 0.5f, 0.5f);
        t.AddObject(o);
        return o;
    };
    // Wholly in view (the subtree of cells 0-3 by 0-3): no per-object test.
    GameObject* unit = add(4, 4, OBJECT_CLASS_UNIT);
    GameObject* building = add(20, 4, OBJECT_CLASS_BUILDING);
    GameObject* freed = add(5, 5, OBJECT_CLASS_DECAL);
    freed->m_ObjectWord |= OBJECT_WORD_FREE;  // free objects match no class
    add(6, 6, OBJECT_CLASS_MAGIC_ABILITY);  // a class without a list
    GameObject* magic = add(7, 7, OBJECT_CLASS_MAGIC_OBJECT);
    // Cut by the frustum's side at x 47.9: the box test decides.
    GameObject* edge = add(47.7f, 12, OBJECT_CLASS_UNIT);
    add(47.95f, 20, OBJECT_CLASS_UNIT);
    add(200, 200, OBJECT_CLASS_UNIT);  // outside
    t.UpdateBounds();

    SetBoxFrustum(47.9f);
    SetBoxOnScreenTest(LeftOf47_8);
    t.SetInViewHandlers(OBJECT_CLASS_UNIT, [] { ++sForgets; }, [](GameObject* o) { sCollected.push_back(o); });
    sViewTests = 0;
    t.CollectVisible(640, 480);
    t.CollectVisible(640, 480);  // the lists are rebuilt, not appended to
    EXPECT_EQ(sForgets, 2);
    EXPECT_EQ(sViewTests, 4);  // the two cut objects, twice
    const Z_List<GameObject*>* units = t.GetInViewList(OBJECT_CLASS_UNIT);
    std::vector<GameObject*> got;
    for (auto* n = units->GetHead(); n; n = n->Next())
        got.push_back(n->Data());
    EXPECT_EQ(got, (std::vector<GameObject*>{unit, edge}));
    EXPECT_EQ(sCollected.size(), 4u);
    ASSERT_EQ(t.GetInViewList(OBJECT_CLASS_BUILDING)->GetCount(), 1u);
    EXPECT_EQ(t.GetInViewList(OBJECT_CLASS_BUILDING)->GetHead()->Data(), building);
    EXPECT_EQ(t.GetInViewList(OBJECT_CLASS_DECAL)->GetCount(), 0u);
    ASSERT_EQ(t.GetInViewList(OBJECT_CLASS_MAGIC_OBJECT)->GetCount(), 1u);
    EXPECT_EQ(t.GetInViewList(OBJECT_CLASS_MAGIC_OBJECT)->GetHead()->Data(), magic);
    EXPECT_EQ(t.GetInViewList(OBJECT_CLASS_MAGIC_ABILITY), nullptr);
    SetBoxOnScreenTest(nullptr);
    t.SetInViewHandlers(OBJECT_CLASS_UNIT, nullptr, nullptr);
}

// --- The grid line walk --------------------------------------------------------

using Cells = std::vector<std::pair<int32_t, int32_t>>;

struct WalkRecord {
    Cells cells;
    int32_t stopAfter = -1;
};

int32_t Record(int32_t column, int32_t row, int32_t flag, void* user)
{
    auto* r = static_cast<WalkRecord*>(user);
    EXPECT_EQ(flag, 1);
    r->cells.emplace_back(column, row);
    return static_cast<int32_t>(r->cells.size()) == r->stopAfter ? 0 : 1;
}

Cells Walk(float x0, float y0, float x1, float y1, float cw = 2.0f, float ch = 2.0f, int32_t* result = nullptr)
{
    WalkRecord r;
    const int32_t res = WalkGridLine(x0, y0, x1, y1, cw, ch, Record, &r);
    if (result)
        *result = res;
    return r.cells;
}

TEST(WalkGridLineTest, Cases)
{
    struct Case {
        float x0, y0, x1, y1;
        Cells cells;
    };
    const Case cases[] = {
        {1, 1, 7, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {7, 1, 1, 1, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {1, 1, 1, 7, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {3, 3, 3, 3, {{1, 1}}},
        // Through the corners (2, 2) and (4, 4): diagonal steps.
        {1, 1, 5, 5, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 5, 1, 1, {{2, 2}, {1, 1}, {0, 0}}},
        {1, 5, 5, 1, {{0, 2}, {1, 1}, {2, 0}}},
        // Slope 1/3 crossing the corner (4, 2) between column 1 and 2.
        {1, 1, 7, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // A row change inside a column visits both cells.
        {1, 1, 7, 3.5f, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {7, 3.5f, 1, 1, {{3, 1}, {2, 1}, {1, 1}, {1, 0}, {0, 0}}},
        // y-major (equal spans are y-major too).
        {1, 1, 3.5f, 7, {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        int32_t result = -1;
        EXPECT_EQ(Walk(c.x0, c.y0, c.x1, c.y1, 2, 2, &result), c.cells)
            << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        EXPECT_EQ(result, 1);
    }
}

TEST(WalkGridLineTest, CallbackStopsTheWalk)
{
    for (auto [x1, y1] : {std::pair{7.0f, 1.0f}, std::pair{7.0f, 5.0f}, std::pair{1.5f, 7.0f}}) {
        WalkRecord r;
        r.stopAfter = 1;
        EXPECT_EQ(WalkGridLine(1, 1, x1, y1, 2, 2, Record, &r), 0);
        EXPECT_EQ(r.cells.size(), 1u);
        r.cells.clear();
        r.stopAfter = 2;
        EXPECT_EQ(WalkGridLine(1, 1, x1, y1, 2, 2, Record, &r), 0);
        EXPECT_EQ(r.cells.size(), 2u);
    }
    // Values that no grid holds end without hanging.
    EXPECT_EQ(Walk(0, 0, std::nanf(""), 1e30f).size() <= 4u, true);
}

// The reference walk: the cells whose inside the segment passes through, in
// order, found from the exact crossings in double precision (a walk along
// one row or column of the major axis runs to the end cell inclusive); false
// when the segment passes too near a corner or ends too near a border to tell.
bool ReferenceWalk(double x0, double y0, double x1, double y1, double cw, double ch, Cells& out)
{
    int32_t c = static_cast<int32_t>(x0 / cw), r = static_cast<int32_t>(y0 / ch);
    const int32_t ce = static_cast<int32_t>(x1 / cw), re = static_cast<int32_t>(y1 / ch);
    const double dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::fabs(dx) * ch > std::fabs(dy) * cw;
    const bool straight = xMajor ? r == re : c == ce;
    const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    auto nextT = [](double p, double d, int32_t cell, double size, int32_t s) {
        if (d == 0)
            return 1e300;
        const double boundary = (s > 0 ? cell + 1 : cell) * size;
        return (boundary - p) / d;
    };
    out.clear();
    out.emplace_back(c, r);
    for (int guard = 0; guard < 10000 && !(c == ce && r == re); ++guard) {
        const double tx = nextT(x0, dx, c, cw, sx);
        const double ty = nextT(y0, dy, r, ch, sy);
        const double t = std::min(tx, ty);
        if (std::fabs(tx - ty) < 1e-5 || std::fabs(t - 1.0) < 1e-5)
            return false;
        if (t > 1.0 && !straight)
            break;
        if (tx < ty)
            c += sx;
        else
            r += sy;
        out.emplace_back(c, r);
    }
    return true;
}

TEST(WalkGridLineTest, MatchesAReferenceWalk)
{
    std::mt19937 rng(1717);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f);
    const float sizes[][2] = {{2, 2}, {2, 3}, {0.75f, 2.5f}};
    int compared = 0;
    for (int i = 0; i < 100000 / OT_TEST_WORK_DIVISOR; ++i) {
        const float* size = sizes[i % 3];
        float x0 = pos(rng), y0 = pos(rng), x1 = pos(rng), y1 = pos(rng);
        if (i % 5 == 0) {  // short segments, many in one row or column
            x1 = x0 + (pos(rng) - 50.0f) / 10.0f;
            y1 = y0 + (pos(rng) - 50.0f) / 40.0f;
            if (x1 < 0 || y1 < 0)
                continue;
        }
        Cells expected;
        if (!ReferenceWalk(x0, y0, x1, y1, size[0], size[1], expected))
            continue;
        int32_t result = -1;
        const Cells got = Walk(x0, y0, x1, y1, size[0], size[1], &result);
        ASSERT_EQ(got, expected) << x0 << "," << y0 << " -> " << x1 << "," << y1 << " cells " << size[0] << "x"
                                 << size[1];
        ASSERT_EQ(result, 1);
        ++compared;
    }
    EXPECT_GT(compared, 90000 / OT_TEST_WORK_DIVISOR);
}

}  // namespace
