#include "World/ProximityIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "World/GameObject.h"

namespace {

// 65535 / 64: one key is exactly 1/64 of a world unit, so keys of
// coordinates on a 1/64 grid are exact and the brute force below can
// compare exactly.
constexpr float kWidth = 1023.984375f;
constexpr float kHeight = 700.0f;

// A value from lo to hi on the 1/64 grid, drawn from rng.
float OnGrid(std::mt19937& rng, float lo, float hi)
{
    const int32_t a = int32_t(lo * 64), b = int32_t(hi * 64);
    return float(a + int32_t(rng() % uint32_t(b - a + 1))) / 64.0f;
}

struct Obj {
    GameObject o;
    Obj(float x, float y, float hx, float hy)
    {
        o.m_Position.Set(x, y, 0);
        o.m_FootprintHalfExtents.Set(hx, hy, 0);
    }
};

int32_t Collect(uint32_t id, void* user)
{
    static_cast<std::vector<uint32_t>*>(user)->push_back(id);
    return 0;  // ignored: every match is reported
}

std::vector<uint32_t> Rect(ProximityIndex& p, float x0, float y0, float x1, float y1)
{
    std::vector<uint32_t> ids;
    p.QueryRect(Collect, &ids, ProximityRect{x0, y0, x1, y1});
    return ids;
}

// The visits of QueryRectUntil whose callback answers 0 at the n-th hit.
std::vector<uint32_t> RectUntil(ProximityIndex& p, float x0, float y0, float x1, float y1, size_t n)
{
    struct Stop {
        std::vector<uint32_t> ids;
        size_t n;
    } stop{{}, n};
    p.QueryRectUntil(
        [](uint32_t id, void* user) -> int32_t {
            Stop* s = static_cast<Stop*>(user);
            s->ids.push_back(id);
            return s->ids.size() < s->n ? 1 : 0;
        },
        &stop, ProximityRect{x0, y0, x1, y1});
    return stop.ids;
}

// The visits of QueryRectInWalkOrder, in their order.
std::vector<uint32_t> RectWalkOrder(ProximityIndex& p, float x0, float y0, float x1, float y1)
{
    std::vector<uint32_t> ids;
    p.QueryRectInWalkOrder(
        [](uint32_t id, void* user) -> int32_t {
            static_cast<std::vector<uint32_t>*>(user)->push_back(id);
            return 0;
        },
        &ids, ProximityRect{x0, y0, x1, y1});
    return ids;
}

// The visits of QueryRectInWalkOrder with a filter that keeps the ids not
// divisible by three, in their order.
std::vector<uint32_t> RectWalkOrderKept(ProximityIndex& p, float x0, float y0, float x1, float y1)
{
    std::vector<uint32_t> ids;
    p.QueryRectInWalkOrder(
        [](uint32_t id, void* user) -> int32_t {
            static_cast<std::vector<uint32_t>*>(user)->push_back(id);
            return 0;
        },
        &ids, ProximityRect{x0, y0, x1, y1}, [](uint32_t id, void*) -> int32_t { return id % 3 != 0 ? 1 : 0; });
    return ids;
}

// The visits of QueryRectAnyOrder, sorted; with stopAfterOne its callback
// answers 0 at the first hit.
std::vector<uint32_t> RectAnyOrder(ProximityIndex& p, float x0, float y0, float x1, float y1, bool stopAfterOne)
{
    struct Visits {
        std::vector<uint32_t> ids;
        bool stop;
    } visits{{}, stopAfterOne};
    p.QueryRectAnyOrder(
        [](uint32_t id, void* user) -> int32_t {
            Visits* v = static_cast<Visits*>(user);
            v->ids.push_back(id);
            return v->stop ? 0 : 1;
        },
        &visits, ProximityRect{x0, y0, x1, y1});
    std::sort(visits.ids.begin(), visits.ids.end());
    return visits.ids;
}

std::vector<uint32_t> Point(ProximityIndex& p, float x, float y)
{
    std::vector<uint32_t> ids;
    p.QueryPoint(Collect, &ids, x, y);
    return ids;
}

// The owners and keys of an axis list in order (markers as 0xFFFF).
std::vector<std::pair<uint16_t, uint16_t>> ListOf(const ProximityIndex& p, uint32_t axis)
{
    std::vector<std::pair<uint16_t, uint16_t>> out;
    const ProximityIndex::Node* nodes = p.GetNodes(axis);
    for (uint16_t n = p.GetHead(axis); n != ProximityIndex::NONE; n = nodes[n].m_Next)
        out.emplace_back(nodes[n].m_Owner, nodes[n].m_Key);
    return out;
}

// The owners of the non-marker nodes of an axis list, in order.
std::vector<uint16_t> OwnersOf(const ProximityIndex& p, uint32_t axis)
{
    std::vector<uint16_t> out;
    for (auto [owner, key] : ListOf(p, axis))
        if (owner != ProximityIndex::MARKER)
            out.push_back(owner);
    return out;
}

TEST(ProximityIndexTest, InitLaysOutMarkersAndQuantises)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 100, 10);
    EXPECT_EQ(p.GetBuckets(0), 205u);
    EXPECT_EQ(p.GetBuckets(1), 141u);
    EXPECT_EQ(p.Quantise(0.0f), 0);
    EXPECT_EQ(p.Quantise(1.0f), 64);
    EXPECT_EQ(p.Quantise(kWidth), 65535);
    const auto xs = ListOf(p, 0);
    ASSERT_EQ(xs.size(), 205u);
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(xs[i].first, ProximityIndex::MARKER);
        if (i) {
            EXPECT_LE(xs[i - 1].second, xs[i].second);
        }
    }
    EXPECT_EQ(p.GetStepLimit(0), p.Quantise(p.GetBucketWidth(0)));
    // A world narrower than one bucket still has two markers.
    ProximityIndex small;
    small.Init(3.0f, 3.0f, 5.0f, 10, 10);
    EXPECT_EQ(small.GetBuckets(0), 2u);
}

TEST(ProximityIndexTest, SlotsAndIds)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 8, 2);
    Obj a(10, 10, 1, 1), b(20, 20, 1, 1), c(30, 30, 1, 1);
    EXPECT_EQ(p.AddObject(&a.o, 3), 1);
    EXPECT_EQ(a.o.m_ProximitySlot, 0u);
    EXPECT_EQ(p.AddObject(&b.o, 4), 1);
    EXPECT_EQ(b.o.m_ProximitySlot, 2u);
    // Full: refused, nothing changes.
    const auto before = ListOf(p, 0);
    EXPECT_EQ(p.AddObject(&c.o, 5), 0);
    EXPECT_EQ(c.o.IsInProximityIndex(), 0);
    EXPECT_EQ(ListOf(p, 0), before);
    // The freed slot is the next one handed out (a stack).
    p.RemoveObject(&a.o);
    EXPECT_EQ(a.o.m_ProximitySlot, 0xFFFFu);
    EXPECT_EQ(p.AddObject(&c.o, 5), 1);
    EXPECT_EQ(c.o.m_ProximitySlot, 0u);
    // Ids at or above the id capacity would address the sets out of range.
    p.RemoveObject(&c.o);
    EXPECT_EQ(p.AddObject(&a.o, 8), 0);
    EXPECT_EQ(a.o.IsInProximityIndex(), 0);
    // Removing or moving an object that is in no index does nothing.
    p.RemoveObject(&a.o);
    p.MoveObject(&a.o);
    EXPECT_EQ(p.GetUsedSlots(), 1u);
}

TEST(ProximityIndexTest, FootprintsAreClampedToTheMap)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 8, 8);
    Obj a(1, kHeight - 1, 3, 2);  // sticks out left and top
    ASSERT_EQ(p.AddObject(&a.o, 1), 1);
    std::vector<uint16_t> xkeys, ykeys;
    for (auto [owner, key] : ListOf(p, 0))
        if (owner == 1)
            xkeys.push_back(key);
    for (auto [owner, key] : ListOf(p, 1))
        if (owner == 1)
            ykeys.push_back(key);
    EXPECT_EQ(xkeys, (std::vector<uint16_t>{0, p.Quantise(4)}));
    EXPECT_EQ(ykeys, (std::vector<uint16_t>{p.Quantise(kHeight - 3), p.Quantise(kHeight)}));
    EXPECT_EQ(Point(p, 0.5f, kHeight), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(Point(p, -0.5f, kHeight - 1).empty());  // off the map
}

TEST(ProximityIndexTest, EqualKeysKeepTheirInsertionAndMoveOrder)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 8, 8);
    Obj a(11, 50, 1, 1), b(11, 60, 1, 1), c(14, 70, 1, 1);
    p.AddObject(&a.o, 1);
    p.AddObject(&b.o, 2);
    // Inserted in front of the nodes that already have its key.
    EXPECT_EQ(OwnersOf(p, 0), (std::vector<uint16_t>{2, 1, 2, 1}));
    p.AddObject(&c.o, 3);  // 13..15
    // A short move right lands in front of the nodes of the new key: b's
    // right edge moves to 13, before c's left edge.
    b.o.m_Position.x = 12.0f;
    p.MoveObject(&b.o);
    EXPECT_EQ(OwnersOf(p, 0), (std::vector<uint16_t>{1, 2, 1, 2, 3, 3}));
    // A short move left lands behind them: c's left edge moves to 12, after
    // a's right edge.
    c.o.m_Position.x = 13.0f;
    p.MoveObject(&c.o);
    EXPECT_EQ(OwnersOf(p, 0), (std::vector<uint16_t>{1, 2, 1, 3, 2, 3}));
    // A move longer than a bucket re-inserts through the bucket marker: in
    // front of its key again.
    b.o.m_Position.x = 200.0f;
    p.MoveObject(&b.o);
    a.o.m_Position.x = 200.0f;
    p.MoveObject(&a.o);
    EXPECT_EQ(OwnersOf(p, 0), (std::vector<uint16_t>{3, 3, 1, 2, 1, 2}));
}

TEST(ProximityIndexTest, RectangleAndPointEdgeSemantics)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 8, 8);
    Obj big(100, 100, 40, 30), small(100, 100, 1, 1), right(150, 100, 2, 2);
    p.AddObject(&big.o, 1);
    p.AddObject(&small.o, 2);
    p.AddObject(&right.o, 3);
    // A region inside one large footprint reports it though it has no edge
    // inside; ids come once each, those with a y edge inside first.
    EXPECT_EQ(Rect(p, 90, 90, 95, 95), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Rect(p, 95, 95, 105, 105), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(Rect(p, 105, 105, 95, 95), (std::vector<uint32_t>{2, 1}));  // either order
    // Touching edges overlap.
    EXPECT_EQ(Rect(p, 148, 102, 149, 110), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Rect(p, 141, 131, 147, 140), (std::vector<uint32_t>{}));
    // Range wider than anything: only objects with an edge inside both ranges.
    EXPECT_EQ(Rect(p, 0, 0, kWidth, kHeight).size(), 3u);

    // A point on a footprint's left or bottom edge is outside it, on its
    // right or top edge inside.
    EXPECT_EQ(Point(p, 148, 100), (std::vector<uint32_t>{}));
    EXPECT_EQ(Point(p, 152, 100), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Point(p, 150, 98), (std::vector<uint32_t>{}));
    EXPECT_EQ(Point(p, 150, 102), (std::vector<uint32_t>{3}));
    EXPECT_EQ(Point(p, 100.5f, 100.5f), (std::vector<uint32_t>{2, 1}));  // nearest lower edge first
    EXPECT_TRUE(Point(p, kWidth + 1, 100).empty());
}

int32_t RejectAll(uint32_t, void*)
{
    return 0;
}
int32_t AcceptOdd(uint32_t id, void*)
{
    return id & 1;
}

TEST(ProximityIndexTest, NearestQuery)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 16, 16);
    EXPECT_EQ(p.QueryRadius(nullptr, nullptr, 10, 10), 0xFFFFu);
    // Each axis within the bound is enough before anything is found: 2.5
    // along x and 2.5 along y is found within 3 although it lies 3.54 away.
    Obj a(12.5f, 12.5f, 0, 0);
    p.AddObject(&a.o, 4);
    EXPECT_EQ(p.QueryRadius(nullptr, nullptr, 10, 10, 3.0f), 4u);
    EXPECT_EQ(p.QueryRadius(nullptr, nullptr, 10, 10, 2.0f), 0xFFFFu);
    EXPECT_EQ(p.QueryRadius(nullptr, nullptr, 10, 10, 0.0f), 4u);  // 0: unlimited
    EXPECT_EQ(p.QueryRadius(RejectAll, nullptr, 10, 10), 0xFFFFu);

    // A footprint holding the point is at distance 0 and wins.
    Obj b(30, 10, 20.5f, 1);
    p.AddObject(&b.o, 6);
    EXPECT_EQ(p.QueryRadius(nullptr, nullptr, 10, 10), 6u);
    EXPECT_EQ(p.QueryRadius(AcceptOdd, nullptr, 10, 10), 0xFFFFu);
    Obj c(5, 5, 1, 1);
    p.AddObject(&c.o, 7);
    EXPECT_EQ(p.QueryRadius(AcceptOdd, nullptr, 10, 10), 7u);
    // Ties keep the object whose distance was completed first: two objects
    // one key-gap away on either side along x, level with the point. Which
    // one that is follows the list order of their equal y edges.
    for (bool leftFirst : {false, true}) {
        ProximityIndex q;
        q.Init(kWidth, kHeight, 5.0f, 16, 16);
        Obj l(8, 50, 1, 1), r(12, 50, 1, 1);
        if (leftFirst) {
            q.AddObject(&l.o, 1);
            q.AddObject(&r.o, 2);
        } else {
            q.AddObject(&r.o, 2);
            q.AddObject(&l.o, 1);
        }
        EXPECT_EQ(q.QueryRadius(nullptr, nullptr, 10, 50), leftFirst ? 1u : 2u);
    }
}

TEST(ProximityIndexTest, LargestFootprintNeverShrinks)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 16, 16);
    Obj wide(100, 100, 30, 2), small(300, 300, 1, 1);
    p.AddObject(&wide.o, 1);
    p.RemoveObject(&wide.o);
    p.AddObject(&small.o, 2);
    EXPECT_EQ(p.GetLargestWidth(), 60.0f);
    EXPECT_EQ(p.GetLargestHeight(), 4.0f);
    // A footprint that grows on a move widens the search too, so a
    // rectangle inside it still finds it.
    small.o.m_FootprintHalfExtents.Set(50, 50, 0);
    p.MoveObject(&small.o);
    EXPECT_EQ(p.GetLargestHeight(), 100.0f);
    EXPECT_EQ(Rect(p, 290, 290, 291, 291), (std::vector<uint32_t>{2}));
}

// The grid queries look for footprint centres only as far round a
// rectangle as half the largest footprint reaches: footprints as wide as
// the largest one that just reach into a small rectangle from each side,
// at offsets finer than a key on a map whose keys round, are found by them
// as the walk of the edge lists finds them.
TEST(ProximityIndexTest, GridQueriesFindFootprintsThatJustReachIntoTheRectangle)
{
    for (const float half : {0.0f, 0.003f, 0.37f, 0.5f, 1.25f, 7.9f}) {
        ProximityIndex p;
        p.Init(700.3f, 611.7f, 5.0f, 128, 128, 2.0f);
        std::vector<std::unique_ptr<Obj>> objects;
        uint32_t id = 0;
        const float x0 = 300.0f, x1 = 300.9f, y0 = 200.0f, y1 = 200.4f;
        for (int32_t i = 0; i < 8; ++i) {
            const float fine = 0.0013f * static_cast<float>(i);
            // Touching the rectangle from the left, the right, below, above
            // and at a corner, each a hair inside or outside.
            for (const float d : {-fine, fine}) {
                objects.push_back(std::make_unique<Obj>(x0 - half + d, 200.2f, half, half));
                objects.push_back(std::make_unique<Obj>(x1 + half + d, 200.2f, half, half));
                objects.push_back(std::make_unique<Obj>(300.5f, y0 - half + d, half, half));
                objects.push_back(std::make_unique<Obj>(300.5f, y1 + half + d, half, half));
                objects.push_back(std::make_unique<Obj>(x1 + half + d, y1 + half - d, half, half));
            }
        }
        for (auto& o : objects)
            ASSERT_EQ(p.AddObject(&o->o, id++), 1);
        std::vector<uint32_t> walked = Rect(p, x0, y0, x1, y1);
        std::sort(walked.begin(), walked.end());
        ASSERT_FALSE(walked.empty()) << half;
        EXPECT_EQ(RectAnyOrder(p, x0, y0, x1, y1, false), walked) << half;
        std::vector<uint32_t> ordered = RectWalkOrder(p, x0, y0, x1, y1);
        std::sort(ordered.begin(), ordered.end());
        EXPECT_EQ(ordered, walked) << half;
        uint32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
        p.GetCentreKeyRange(ProximityRect{x0, y0, x1, y1}, &cx0, &cx1, &cy0, &cy1);
        for (uint32_t answer : walked) {
            uint32_t kx = 0, ky = 0;
            p.GetFootprintCentreKeys(static_cast<uint16_t>(objects[answer]->o.m_ProximitySlot), &kx, &ky);
            EXPECT_TRUE(kx >= cx0 && kx <= cx1 && ky >= cy0 && ky <= cy1) << half << " " << answer;
        }
    }
}

// The range of centres follows the largest footprint as it grows, by a
// filing or by a move, and starts again from nothing after Init: a
// footprint that reaches into a rectangle always has its centre inside the
// range, and a re-made index gives the ranges a new one gives.
TEST(ProximityIndexTest, CentreRangeFollowsTheLargestFootprint)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 16, 16, 4.0f);
    Obj small(100.0f, 100.0f, 0.2f, 0.2f), large(200.0f, 150.0f, 6.0f, 4.0f);
    const auto centreInRange = [&p](const Obj& o, const ProximityRect& r) {
        uint32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0, kx = 0, ky = 0;
        p.GetCentreKeyRange(r, &cx0, &cx1, &cy0, &cy1);
        p.GetFootprintCentreKeys(static_cast<uint16_t>(o.o.m_ProximitySlot), &kx, &ky);
        return kx >= cx0 && kx <= cx1 && ky >= cy0 && ky <= cy1;
    };
    ASSERT_EQ(p.AddObject(&small.o, 0), 1);
    ASSERT_EQ(p.AddObject(&large.o, 1), 1);
    // Touching the large footprint's corner.
    const ProximityRect corner{205.9f, 145.9f, 206.05f, 146.05f};
    EXPECT_EQ(Rect(p, corner.x0, corner.y0, corner.x1, corner.y1), std::vector<uint32_t>{1});
    EXPECT_TRUE(centreInRange(large, corner));
    // The small one grows past the large one where it stands.
    small.o.m_FootprintHalfExtents.Set(9.0f, 0.3f, 0.0f);
    p.MoveObject(&small.o);
    const ProximityRect edge{108.95f, 99.0f, 109.0f, 101.0f};
    EXPECT_EQ(Rect(p, edge.x0, edge.y0, edge.x1, edge.y1), std::vector<uint32_t>{0});
    EXPECT_TRUE(centreInRange(small, edge));

    p.Init(kWidth, kHeight, 5.0f, 16, 16, 4.0f);
    ProximityIndex fresh;
    fresh.Init(kWidth, kHeight, 5.0f, 16, 16, 4.0f);
    Obj again(100.0f, 100.0f, 0.2f, 0.2f), same(100.0f, 100.0f, 0.2f, 0.2f);
    ASSERT_EQ(p.AddObject(&again.o, 0), 1);
    ASSERT_EQ(fresh.AddObject(&same.o, 0), 1);
    for (const ProximityRect& r : {corner, edge, ProximityRect{0.0f, 0.0f, 0.0f, 0.0f}}) {
        uint32_t a[4], b[4];
        p.GetCentreKeyRange(r, &a[0], &a[1], &a[2], &a[3]);
        fresh.GetCentreKeyRange(r, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_TRUE(std::equal(a, a + 4, b));
    }
}

// A few footprints, large and small, added, moved across grid blocks and
// taken out: a rectangle (in either order) said to hold nothing never
// answers, and far from every footprint (or once all are gone) a rectangle
// is said to hold nothing.
TEST(ProximityIndexTest, RectanglesSaidEmptyAnswerNothing)
{
    std::mt19937 rng(4409);
    auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 64, 64, 4.0f);
    std::vector<std::unique_ptr<Obj>> objects;
    for (uint32_t i = 0; i < 24; ++i) {
        const float h = i % 8 == 0 ? grid(5, 12) : grid(0, 2);
        objects.push_back(std::make_unique<Obj>(grid(0, kWidth), grid(0, kHeight), h, h));
        ASSERT_EQ(p.AddObject(&objects.back()->o, i), 1);
    }
    std::vector<bool> in(objects.size(), true);
    int saidEmpty = 0, answered = 0;
    for (int op = 0; op < 20000 / OT_TEST_WORK_DIVISOR; ++op) {
        const uint32_t i = rng() % objects.size();
        if (rng() % 10 == 0) {
            // A move of up to 40 units, across blocks of 8 cells.
            GameObject& o = objects[i]->o;
            o.m_Position.Set(std::clamp(o.m_Position.x + grid(-40, 40), 0.0f, kWidth),
                             std::clamp(o.m_Position.y + grid(-40, 40), 0.0f, kHeight), 0);
            if (in[i])
                p.MoveObject(&o);
        } else if (rng() % 50 == 0) {
            if (in[i])
                p.RemoveObject(&objects[i]->o);
            else
                ASSERT_EQ(p.AddObject(&objects[i]->o, i), 1);
            in[i] = !in[i];
        }
        // Near a footprint's edge or anywhere.
        const GameObject& o = objects[rng() % objects.size()]->o;
        float x0 = rng() % 2 ? o.m_Position.x + o.m_FootprintHalfExtents.x + grid(-0.1f, 0.1f)
                             : grid(-5, kWidth + 5);
        const float y0 = rng() % 2 ? o.m_Position.y - o.m_FootprintHalfExtents.y + grid(-0.1f, 0.1f)
                                   : grid(-5, kHeight + 5);
        float x1 = x0 + grid(0, 10), y1 = y0 + grid(0, 10);
        if (rng() % 4 == 0)
            std::swap(x0, x1);  // either order on each axis
        const std::vector<uint32_t> got = Rect(p, x0, y0, x1, y1);
        if (!p.MayAnswerRect(ProximityRect{x0, y0, x1, y1})) {
            ASSERT_TRUE(got.empty()) << "op " << op << " at " << x0 << "," << y0;
            ++saidEmpty;
        }
        answered += got.empty() ? 0 : 1;
    }
    EXPECT_GT(saidEmpty, 5000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(answered, 1000 / OT_TEST_WORK_DIVISOR);
    for (uint32_t i = 0; i < objects.size(); ++i)
        if (in[i])
            p.RemoveObject(&objects[i]->o);
    EXPECT_FALSE(p.MayAnswerRect(ProximityRect{0.0f, 0.0f, kWidth, kHeight}));
}

// Keys of one rectangle carried from one index to another over the same
// map: the ranges are alike, the reach of spanning footprints is each
// index's own; over another map they are worked out afresh. A coordinate
// off the map (or not a number) keys as the map's edge.
TEST(ProximityIndexTest, RectangleKeysCarryOverBetweenIndicesOfOneMap)
{
    ProximityIndex small, wide, other;
    small.Init(kWidth, kHeight, 5.0f, 16, 16);
    wide.Init(kWidth, kHeight, 5.0f, 16, 16);
    other.Init(kWidth / 2.0f, kHeight, 5.0f, 16, 16);
    Obj a(100, 100, 1, 1), big(104, 101, 20, 6), b(100, 100, 1, 1);
    small.AddObject(&a.o, 1);
    wide.AddObject(&big.o, 1);
    other.AddObject(&b.o, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto same = [](const ProximityIndex::RectKeys& x, const ProximityIndex::RectKeys& y) {
        return std::tie(x.minX, x.maxX, x.u, x.v, x.minYKey, x.maxY, x.w, x.a) ==
                   std::tie(y.minX, y.maxX, y.u, y.v, y.minYKey, y.maxY, y.w, y.a) &&
               (x.minY == y.minY || (x.minY != x.minY && y.minY != y.minY));
    };
    const ProximityRect rects[] = {
        {99.5f, 99.5f, 100.5f, 100.5f},
        {100.5f, 100.5f, 99.5f, 99.5f},  // corners in either order
        {110.0f, 95.0f, 112.0f, 97.0f},
        {-8.0f, -3.0f, 2.0f, 4.0f},                                      // off the map's low edges
        {kWidth - 1.0f, kHeight - 1.0f, kWidth + 9.0f, kHeight + 9.0f},  // off the high edges
        {nan, 99.0f, 101.0f, nan},
    };
    for (const ProximityRect& r : rects) {
        const ProximityIndex::RectKeys own = wide.GetRectKeys(r);
        EXPECT_TRUE(same(wide.GetRectKeysLike(r, small, small.GetRectKeys(r)), own)) << r.x0 << " " << r.y0;
        EXPECT_TRUE(same(other.GetRectKeysLike(r, small, small.GetRectKeys(r)), other.GetRectKeys(r)))
            << r.x0 << " " << r.y0;
    }
    // The wide index's reach finds its footprint around a rectangle inside
    // it, which the small index's reach would miss.
    const ProximityRect inside{103.0f, 100.5f, 103.5f, 101.0f};
    EXPECT_TRUE(wide.FootprintAnswers(wide.GetRectKeysLike(inside, small, small.GetRectKeys(inside)),
                                      static_cast<uint16_t>(big.o.m_ProximitySlot)));
    EXPECT_FALSE(wide.FootprintAnswers(small.GetRectKeys(inside), static_cast<uint16_t>(big.o.m_ProximitySlot)));
    // Off the map and not a number key as the edge.
    const ProximityIndex::RectKeys off = small.GetRectKeys(ProximityRect{-8.0f, nan, kWidth + 9.0f, -2.0f});
    EXPECT_EQ(off.minX, 0);
    EXPECT_EQ(off.maxX, small.Quantise(kWidth));
    EXPECT_EQ(off.minYKey, 0);
    EXPECT_EQ(off.maxY, 0);
}

// The keys of rectangles and footprints are each coordinate clamped to the
// map (nothing that is no number, and nothing below 0, keys as 0) and then
// quantised, lane for lane: the low and high ends of each axis, and the
// reach of the largest footprint around them, land in their own fields.
TEST(ProximityIndexTest, KeysAreTheClampedCoordinatesQuantised)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 16, 16);
    Obj big(300.0f, 200.0f, 7.3f, 2.1f);
    ASSERT_EQ(p.AddObject(&big.o, 1), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float lw = p.GetLargestWidth(), lh = p.GetLargestHeight();
    const auto below = [&](float v, float limit) { return p.Quantise(v > limit ? limit : v); };
    const ProximityRect rects[] = {
        {10.3f, 20.7f, 30.1f, 40.9f},      {30.1f, 40.9f, 10.3f, 20.7f},  // either corner first
        {-0.0f, -5.0f, 0.0f, 3.0f},        {kWidth - 2.0f, kHeight - 0.01f, kWidth + 2.0f, kHeight + 50.0f},
        {nan, 12.0f, 14.0f, nan},          {-inf, inf, inf, -inf},
        {500.0078f, 1.0f / 3.0f, 500.0f, 0.1f},
    };
    for (const ProximityRect& r : rects) {
        const ProximityIndex::RectKeys k = p.GetRectKeys(r);
        const float minY = r.y0 < r.y1 ? r.y0 : r.y1;
        EXPECT_EQ(k.minX, below(r.x0 < r.x1 ? r.x0 : r.x1, kWidth)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.maxX, below(r.x0 < r.x1 ? r.x1 : r.x0, kWidth)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.minYKey, below(minY, kHeight)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.maxY, below(r.y0 < r.y1 ? r.y1 : r.y0, kHeight)) << r.x0 << " " << r.y0;
        const float u = r.x1 - lw, v = r.x0 + lw, w = r.y1 - lh, a = r.y0 + lh;
        EXPECT_EQ(k.u, below(u > v ? v : u, kWidth)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.v, below(u > v ? u : v, kWidth)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.w, below(w > a ? a : w, kHeight)) << r.x0 << " " << r.y0;
        EXPECT_EQ(k.a, below(w > a ? w : a, kHeight)) << r.x0 << " " << r.y0;
        const float clampedY = !(minY >= 0.0f) ? 0.0f : (minY > kHeight ? kHeight : minY);
        EXPECT_TRUE(k.minY == clampedY) << r.x0 << " " << r.y0;
    }
    // Footprints: edges off the map, on no number and at -0 key as the
    // nearest map edge (0 for no number).
    const float places[][4] = {{55.55f, 66.66f, 0.4f, 0.7f}, {0.3f, kHeight - 0.2f, 0.5f, 0.5f},
                               {nan, 12.0f, 1.0f, 1.0f},     {-0.0f, 0.0f, 0.0f, 0.0f},
                               {kWidth + 3.0f, -9.0f, 2.0f, 2.0f}};
    const auto clamp = [](float v, float limit) { return !(v >= 0.0f) ? 0.0f : (v > limit ? limit : v); };
    uint32_t id = 2;
    for (const auto& pl : places) {
        Obj o(pl[0], pl[1], pl[2], pl[3]);
        ASSERT_EQ(p.AddObject(&o.o, id), 1);
        std::vector<uint16_t> xs, ys;
        for (auto [owner, key] : ListOf(p, 0))
            if (owner == id)
                xs.push_back(key);
        for (auto [owner, key] : ListOf(p, 1))
            if (owner == id)
                ys.push_back(key);
        EXPECT_EQ(xs, (std::vector<uint16_t>{p.Quantise(clamp(pl[0] - pl[2], kWidth)),
                                             p.Quantise(clamp(pl[0] + pl[2], kWidth))}))
            << pl[0] << " " << pl[1];
        EXPECT_EQ(ys, (std::vector<uint16_t>{p.Quantise(clamp(pl[1] - pl[3], kHeight)),
                                             p.Quantise(clamp(pl[1] + pl[3], kHeight))}))
            << pl[0] << " " << pl[1];
        p.RemoveObject(&o.o);
        ++id;
    }
}

// --- Differential test against a brute-force model --------------------------

// The reference keeps each axis list as a plain vector and applies the same
// positional rules by linear search; the queries' results come from the
// objects' key rectangles and the list positions.
struct RefEntry {
    uint16_t node;
    uint16_t owner;
    uint16_t key;
};

struct RefAxis {
    std::vector<RefEntry> list;
    std::vector<uint16_t> markerKeys;
    uint32_t buckets = 0;
    uint32_t stepLimit = 0;
    uint16_t firstMarker = 0;

    size_t Find(uint16_t node) const
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].node == node)
                return i;
        ADD_FAILURE() << "node " << node << " missing";
        return 0;
    }
    void InsertThroughBucket(RefEntry e)
    {
        if (e.key == 0) {
            list.insert(list.begin() + 1, e);
            return;
        }
        const uint32_t bucket = static_cast<uint32_t>(e.key) * (buckets - 1) / 65535u;
        size_t i = Find(static_cast<uint16_t>(firstMarker + bucket));
        while (i < list.size() && list[i].key < e.key)
            ++i;
        list.insert(list.begin() + i, e);
    }
    void Rekey(uint16_t node, uint16_t key)
    {
        const size_t i = Find(node);
        RefEntry e = list[i];
        const uint16_t old = e.key;
        const bool nextOk = i + 1 == list.size() || list[i + 1].key >= key;
        if (nextOk && key >= list[i - 1].key) {
            list[i].key = key;
            return;
        }
        list.erase(list.begin() + i);
        e.key = key;
        if (key < list[i - 1].key && uint32_t(old - key) <= stepLimit) {
            size_t j = i - 1;
            while (list[j].key > key)
                --j;
            list.insert(list.begin() + j + 1, e);
        } else if (i < list.size() && key > list[i].key && uint32_t(key - old) <= stepLimit) {
            size_t j = i;
            while (j < list.size() && list[j].key < key)
                ++j;
            list.insert(list.begin() + j, e);
        } else {
            InsertThroughBucket(e);
        }
    }
    void Remove(uint16_t node) { list.erase(list.begin() + Find(node)); }
    // First position whose key is not below k.
    size_t Start(uint16_t k) const
    {
        size_t i = 0;
        while (i < list.size() && list[i].key < k)
            ++i;
        return i;
    }
};

struct ReferenceIndex {
    ProximityIndex index;
    RefAxis axis[2];
    std::map<uint32_t, std::unique_ptr<Obj>> objects;  // by id
    std::map<uint32_t, std::array<uint16_t, 4>> keys;  // lo x, hi x, lo y, hi y
    float largestW = 0, largestH = 0;

    uint16_t Q(float v) const { return index.Quantise(v); }
    static float Clamp(float v, float hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
    void Keys(const GameObject& o, uint16_t k[4]) const
    {
        k[0] = Q(Clamp(o.m_Position.x - o.m_FootprintHalfExtents.x, kWidth));
        k[1] = Q(Clamp(o.m_Position.x + o.m_FootprintHalfExtents.x, kWidth));
        k[2] = Q(Clamp(o.m_Position.y - o.m_FootprintHalfExtents.y, kHeight));
        k[3] = Q(Clamp(o.m_Position.y + o.m_FootprintHalfExtents.y, kHeight));
    }
    void Init(uint32_t ids, uint32_t slots)
    {
        index.Init(kWidth, kHeight, 5.0f, ids, slots);
        for (uint32_t a = 0; a < 2; ++a) {
            RefAxis& r = axis[a];
            r.buckets = index.GetBuckets(a);
            r.stepLimit = Q(a == 0 ? kWidth / float(r.buckets - 1) : kHeight / float(r.buckets - 1));
            r.firstMarker = static_cast<uint16_t>(2 * slots);
            const float bw = (a == 0 ? kWidth : kHeight) / float(r.buckets - 1);
            for (uint32_t i = 0; i < r.buckets; ++i)
                r.list.push_back({uint16_t(2 * slots + i), ProximityIndex::MARKER, Q(float(i) * bw)});
        }
    }
    void NoteSize(const GameObject& o)
    {
        largestW = std::max(largestW, 2 * o.m_FootprintHalfExtents.x);
        largestH = std::max(largestH, 2 * o.m_FootprintHalfExtents.y);
    }
    void Add(std::unique_ptr<Obj> obj, uint32_t id)
    {
        ASSERT_EQ(index.AddObject(&obj->o, id), 1);
        const uint16_t s = static_cast<uint16_t>(obj->o.m_ProximitySlot);
        uint16_t k[4];
        Keys(obj->o, k);
        axis[0].InsertThroughBucket({s, uint16_t(id), k[0]});
        axis[0].InsertThroughBucket({uint16_t(s + 1), uint16_t(id), k[1]});
        axis[1].InsertThroughBucket({s, uint16_t(id), k[2]});
        axis[1].InsertThroughBucket({uint16_t(s + 1), uint16_t(id), k[3]});
        NoteSize(obj->o);
        keys[id] = {k[0], k[1], k[2], k[3]};
        objects[id] = std::move(obj);
    }
    void Move(uint32_t id)
    {
        GameObject& o = objects[id]->o;
        index.MoveObject(&o);
        const uint16_t s = static_cast<uint16_t>(o.m_ProximitySlot);
        uint16_t k[4];
        Keys(o, k);
        axis[0].Rekey(s, k[0]);
        axis[0].Rekey(uint16_t(s + 1), k[1]);
        axis[1].Rekey(s, k[2]);
        axis[1].Rekey(uint16_t(s + 1), k[3]);
        NoteSize(o);
        keys[id] = {k[0], k[1], k[2], k[3]};
    }
    void Remove(uint32_t id)
    {
        GameObject& o = objects[id]->o;
        const uint16_t s = static_cast<uint16_t>(o.m_ProximitySlot);
        index.RemoveObject(&o);
        for (RefAxis& r : axis) {
            r.Remove(s);
            r.Remove(uint16_t(s + 1));
        }
        objects.erase(id);
        keys.erase(id);
    }
    void CheckLists() const
    {
        for (uint32_t a = 0; a < 2; ++a) {
            const ProximityIndex::Node* nodes = index.GetNodes(a);
            uint16_t n = index.GetHead(a), prev = ProximityIndex::NONE;
            for (const RefEntry& e : axis[a].list) {
                ASSERT_EQ(n, e.node) << "axis " << a;
                ASSERT_EQ(nodes[n].m_Key, e.key);
                ASSERT_EQ(nodes[n].m_Owner, e.owner);
                ASSERT_EQ(nodes[n].m_Prev, prev);
                prev = n;
                n = nodes[n].m_Next;
            }
            ASSERT_EQ(n, ProximityIndex::NONE);
        }
    }
    // Key rectangle of an object.
    void KeyRect(uint32_t id, uint16_t k[4]) const
    {
        const auto& r = keys.at(id);
        std::copy(r.begin(), r.end(), k);
    }

    std::vector<uint32_t> ExpectedRect(float x0, float y0, float x1, float y1) const
    {
        const uint16_t kx0 = Q(Clamp(std::min(x0, x1), kWidth)), kx1 = Q(Clamp(std::max(x0, x1), kWidth));
        const uint16_t ky0 = Q(Clamp(std::min(y0, y1), kHeight)), ky1 = Q(Clamp(std::max(y0, y1), kHeight));
        std::set<uint32_t> hits;
        for (const auto& [id, obj] : objects) {
            uint16_t k[4];
            KeyRect(id, k);
            if (k[0] <= kx1 && k[1] >= kx0 && k[2] <= ky1 && k[3] >= ky0)
                hits.insert(id);
        }
        std::vector<uint32_t> out;
        const auto& ys = axis[1].list;
        const size_t t = axis[1].Start(ky0);
        for (size_t i = t; i < ys.size() && ys[i].key <= ky1; ++i)
            if (hits.erase(ys[i].owner))
                out.push_back(ys[i].owner);
        for (size_t i = t; i-- > 0;)
            if (hits.erase(ys[i].owner))
                out.push_back(ys[i].owner);
        EXPECT_TRUE(hits.empty());
        return out;
    }
    std::vector<uint32_t> ExpectedPoint(float x, float y) const
    {
        std::vector<uint32_t> out;
        if (!(x >= 0 && x <= kWidth && y >= 0 && y <= kHeight))
            return out;
        const uint16_t kx = Q(x), ky = Q(y);
        std::set<uint32_t> hits;
        for (const auto& [id, obj] : objects) {
            uint16_t k[4];
            KeyRect(id, k);
            if (k[0] < kx && kx <= k[1] && k[2] < ky && ky <= k[3])
                hits.insert(id);
        }
        const auto& ys = axis[1].list;
        for (size_t i = axis[1].Start(ky); i-- > 0;)
            if (hits.erase(ys[i].owner))
                out.push_back(ys[i].owner);
        EXPECT_TRUE(hits.empty());
        return out;
    }
    // The nearest search stepped over the reference lists.
    uint32_t ExpectedNearest(const std::set<uint32_t>& rejected, float x, float y, float maxDistance) const
    {
        x = Clamp(x, kWidth);
        y = Clamp(y, kHeight);
        const uint16_t q[2] = {Q(x), Q(y)};
        int64_t cur[4];
        for (uint32_t a = 0; a < 2; ++a) {
            const int64_t s = static_cast<int64_t>(axis[a].Start(q[a]));
            cur[2 * a] = s - 1;
            cur[2 * a + 1] = s < static_cast<int64_t>(axis[a].list.size()) ? s : -1;
        }
        const uint64_t kw = Q(largestW), kh = Q(largestH);
        const uint64_t F = std::max(kw * kw, kh * kh);
        uint64_t best = ~0ull, limit = 0xFFFFFFFFull;
        if (maxDistance > 0) {
            const uint64_t d = Q(std::min(maxDistance, kWidth));
            limit = d * d;
        }
        uint32_t bestId = 0xFFFF;
        std::vector<uint16_t> dist(0x10000);
        std::vector<bool> seen[2] = {std::vector<bool>(0x10000), std::vector<bool>(0x10000)};
        bool moved = true;
        while (moved) {
            moved = false;
            for (int c = 0; c < 4; ++c) {
                if (cur[c] < 0)
                    continue;
                const uint32_t a = c / 2;
                const bool down = (c & 1) == 0;
                const auto& list = axis[a].list;
                const RefEntry& e = list[size_t(cur[c])];
                const int64_t next = down ? cur[c] - 1 : (cur[c] + 1 < int64_t(list.size()) ? cur[c] + 1 : -1);
                if (e.owner == ProximityIndex::MARKER || rejected.count(e.owner)) {
                    cur[c] = next;
                    moved = true;
                    continue;
                }
                uint32_t d = down ? q[a] - e.key : e.key - q[a];
                if (uint64_t(d) * d > limit) {
                    cur[c] = -1;
                    continue;
                }
                const uint16_t pk = keys.at(e.owner)[2 * a + ((e.node & 1) ? 0 : 1)];
                if (std::min(pk, e.key) <= q[a] && q[a] <= std::max(pk, e.key))
                    d = 0;
                if (seen[1 - a][e.owner]) {
                    const uint64_t o = dist[e.owner];
                    const uint64_t total = uint64_t(d) * d + o * o;
                    if (total < best) {
                        best = total;
                        bestId = e.owner;
                        limit = std::max(total, F);
                    }
                } else if (!seen[a][e.owner] || d < dist[e.owner]) {
                    dist[e.owner] = uint16_t(d);
                    seen[a][e.owner] = true;
                }
                cur[c] = next;
                moved = true;
            }
        }
        return bestId;
    }
    // The smallest squared key gap over the accepted objects (brute force).
    uint64_t Gap(uint32_t id, float x, float y) const
    {
        uint16_t k[4];
        KeyRect(id, k);
        const uint16_t q[2] = {Q(Clamp(x, kWidth)), Q(Clamp(y, kHeight))};
        uint64_t total = 0;
        for (int a = 0; a < 2; ++a) {
            const uint16_t lo = k[2 * a], hi = k[2 * a + 1];
            const uint64_t d = q[a] < lo ? lo - q[a] : (q[a] > hi ? q[a] - hi : 0);
            total += d * d;
        }
        return total;
    }
};

std::set<uint32_t>* sRejected = nullptr;
int32_t RejectSet(uint32_t id, void*)
{
    return sRejected->count(id) ? 0 : 1;
}

TEST(ProximityIndexTest, MatchesABruteForceModelOverRandomOperations)
{
    constexpr uint32_t kIds = 400, kSlots = 300;
    ReferenceIndex m;
    m.Init(kIds, kSlots);
    std::mt19937 rng(5103);
    auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
    auto size = [&]() {
        const uint32_t r = rng() % 20;
        if (r == 0)
            return 0.0f;
        return r == 1 ? grid(5, 20) : grid(0, 3);
    };
    int rects = 0, points = 0, nearests = 0, hitsSeen = 0;
    for (int op = 0; op < 100000 / OT_TEST_WORK_DIVISOR; ++op) {
        const uint32_t r = rng() % 100;
        if (r < 20 || m.objects.empty()) {
            uint32_t id = rng() % kIds;
            while (m.objects.count(id))
                id = (id + 1) % kIds;
            auto obj = std::make_unique<Obj>(grid(-2, kWidth + 2), grid(-2, kHeight + 2), size(), size());
            if (m.objects.size() == kSlots) {
                ASSERT_EQ(m.index.AddObject(&obj->o, id), 0);
                continue;
            }
            const uint32_t before = m.index.GetChangeCount();
            m.Add(std::move(obj), id);
            ASSERT_NE(m.index.GetChangeCount(), before) << "op " << op;
        } else if (r < 45) {
            auto it = m.objects.begin();
            std::advance(it, rng() % m.objects.size());
            GameObject& o = it->second->o;
            if (rng() % 4 == 0) {
                o.m_Position.Set(grid(-2, kWidth + 2), grid(-2, kHeight + 2), 0);
            } else {
                o.m_Position.x += grid(-3, 3);
                o.m_Position.y += grid(-3, 3);
            }
            if (rng() % 10 == 0)
                o.m_FootprintHalfExtents.Set(size(), size(), 0);
            const uint32_t before = m.index.GetChangeCount();
            m.Move(it->first);
            ASSERT_NE(m.index.GetChangeCount(), before) << "op " << op;
        } else if (r < 55) {
            auto it = m.objects.begin();
            std::advance(it, rng() % m.objects.size());
            const uint32_t before = m.index.GetChangeCount();
            m.Remove(it->first);
            ASSERT_NE(m.index.GetChangeCount(), before) << "op " << op;
        } else if (r < 70) {
            const float x0 = grid(-5, kWidth + 5), y0 = grid(-5, kHeight + 5);
            const float x1 = rng() % 8 ? x0 + grid(-15, 15) : grid(-5, kWidth + 5);
            const float y1 = rng() % 8 ? y0 + grid(-15, 15) : grid(-5, kHeight + 5);
            const std::vector<uint32_t> got = Rect(m.index, x0, y0, x1, y1);
            ASSERT_EQ(got, m.ExpectedRect(x0, y0, x1, y1)) << "op " << op;
            // Ending early gives the first hits in the same order.
            const size_t n = 1 + rng() % 3;
            const std::vector<uint32_t> first(got.begin(), got.begin() + static_cast<long>(std::min(n, got.size())));
            ASSERT_EQ(RectUntil(m.index, x0, y0, x1, y1, n), first) << "op " << op;
            // The order-free query finds the same footprints, once each, and
            // stops at the first when told to.
            std::vector<uint32_t> sorted = got;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(RectAnyOrder(m.index, x0, y0, x1, y1, false), sorted) << "op " << op;
            const std::vector<uint32_t> one = RectAnyOrder(m.index, x0, y0, x1, y1, true);
            ASSERT_EQ(one.size(), std::min<size_t>(1, got.size())) << "op " << op;
            if (!one.empty()) {
                ASSERT_TRUE(std::binary_search(sorted.begin(), sorted.end(), one[0])) << "op " << op;
            }
            // The slot-reporting form finds them too, each with its own slot.
            std::vector<std::pair<uint32_t, uint16_t>> withSlots;
            m.index.QueryRectSlotsAnyOrder(
                [](uint32_t id, uint16_t slot, void* user) -> int32_t {
                    static_cast<std::vector<std::pair<uint32_t, uint16_t>>*>(user)->emplace_back(id, slot);
                    return 1;
                },
                &withSlots, ProximityRect{x0, y0, x1, y1});
            std::sort(withSlots.begin(), withSlots.end());
            ASSERT_EQ(withSlots.size(), sorted.size()) << "op " << op;
            for (size_t i = 0; i < withSlots.size(); ++i) {
                ASSERT_EQ(withSlots[i].first, sorted[i]) << "op " << op;
                ASSERT_EQ(withSlots[i].second, m.objects.at(sorted[i])->o.m_ProximitySlot) << "op " << op;
            }
            // Each filed footprint answers the rectangle as the queries
            // decide, and those that answer have their key centres within the
            // range that region tests bucket by.
            const ProximityRect rect{x0, y0, x1, y1};
            // The order of the visits between any two of them, equal keys
            // among them, is told without a query.
            const ProximityIndex::RectKeys keys = m.index.GetRectKeys(rect);
            const auto slot = [&](uint32_t id) { return static_cast<uint16_t>(m.objects.at(id)->o.m_ProximitySlot); };
            std::vector<size_t> picked;  // the first visits and the last (spanning ones come last)
            for (size_t i = 0; i < got.size(); ++i)
                if (i < 10 || i + 6 >= got.size())
                    picked.push_back(i);
            for (size_t i : picked)
                for (size_t j : picked)
                    if (i != j) {
                        ASSERT_EQ(m.index.VisitsBefore(keys, slot(got[i]), slot(got[j])), i < j) << "op " << op;
                    }
            // Sorting the order-free answers by their visit keys, equal keys
            // settled by VisitsBefore, gives the ordered visits.
            std::vector<uint32_t> resorted = sorted;
            std::sort(resorted.begin(), resorted.end(), [&](uint32_t a, uint32_t b) {
                const uint32_t ka = m.index.VisitOrderKey(keys, slot(a)), kb = m.index.VisitOrderKey(keys, slot(b));
                return ka != kb ? ka < kb : m.index.VisitsBefore(keys, slot(a), slot(b));
            });
            ASSERT_EQ(resorted, got) << "op " << op;
            ASSERT_EQ(RectWalkOrder(m.index, x0, y0, x1, y1), got) << "op " << op;
            // A filter leaves the others in the walk's order.
            std::vector<uint32_t> kept;
            std::copy_if(got.begin(), got.end(), std::back_inserter(kept), [](uint32_t id) { return id % 3 != 0; });
            ASSERT_EQ(RectWalkOrderKept(m.index, x0, y0, x1, y1), kept) << "op " << op;
            uint32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
            m.index.GetCentreKeyRange(rect, &cx0, &cx1, &cy0, &cy1);
            for (const auto& [id, obj] : m.objects) {
                const uint16_t slot = static_cast<uint16_t>(obj->o.m_ProximitySlot);
                const bool answers = std::binary_search(sorted.begin(), sorted.end(), id);
                ASSERT_EQ(m.index.FootprintAnswers(rect, slot), answers) << "op " << op << " id " << id;
                uint32_t kx = 0, ky = 0;
                m.index.GetFootprintCentreKeys(slot, &kx, &ky);
                ASSERT_TRUE(!answers || (kx >= cx0 && kx <= cx1 && ky >= cy0 && ky <= cy1)) << "op " << op;
            }
            hitsSeen += int(got.size());
            ++rects;
        } else if (r < 85) {
            float x = grid(-1, kWidth + 1), y = grid(-1, kHeight + 1);
            if (rng() % 2 && !m.objects.empty()) {  // near an object, often on an edge
                auto it = m.objects.begin();
                std::advance(it, rng() % m.objects.size());
                const GameObject& o = it->second->o;
                x = o.m_Position.x + o.m_FootprintHalfExtents.x * float(int(rng() % 3) - 1);
                y = o.m_Position.y + o.m_FootprintHalfExtents.y * float(int(rng() % 3) - 1);
            }
            const std::vector<uint32_t> got = Point(m.index, x, y);
            ASSERT_EQ(got, m.ExpectedPoint(x, y)) << "op " << op;
            hitsSeen += int(got.size());
            ++points;
        } else {
            const float x = grid(-1, kWidth + 1), y = grid(-1, kHeight + 1);
            std::set<uint32_t> rejected;
            if (rng() % 3 == 0)
                for (const auto& [id, obj] : m.objects)
                    if (rng() % 2)
                        rejected.insert(id);
            const float maxDistance = rng() % 2 ? 0.0f : grid(0, 40);
            sRejected = &rejected;
            const uint32_t got = m.index.QueryRadius(rejected.empty() ? nullptr : RejectSet, nullptr, x, y,
                                                     maxDistance);
            ASSERT_EQ(got, m.ExpectedNearest(rejected, x, y, maxDistance)) << "op " << op;
            if (maxDistance == 0.0f) {
                // Unlimited: the result is a nearest accepted object.
                uint64_t bestGap = ~0ull;
                for (const auto& [id, obj] : m.objects)
                    if (!rejected.count(id))
                        bestGap = std::min(bestGap, m.Gap(id, x, y));
                if (bestGap == ~0ull)
                    ASSERT_EQ(got, 0xFFFFu);
                else
                    ASSERT_EQ(m.Gap(got, x, y), bestGap) << "op " << op;
            }
            ++nearests;
        }
        if (op < 20000 || op % 16 == 0)
            m.CheckLists();
        if (HasFatalFailure())
            return;
    }
    m.CheckLists();
    EXPECT_GT(rects, 10000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(points, 10000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(nearests, 10000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(hitsSeen, 10000 / OT_TEST_WORK_DIVISOR);
}

// A dense crowd astride bucket markers: many edges share a key and a run of
// keys, edges land on the markers' own keys, and every move, filing and
// removal must leave each list node for node as the walks would.
TEST(ProximityIndexTest, CrowdsKeepTheListOrderOfTheWalks)
{
    constexpr uint32_t kIds = 700, kSlots = 600;
    ReferenceIndex m;
    m.Init(kIds, kSlots);
    std::mt19937 rng(77);
    // The keys of the markers the crowd spans on each axis.
    std::vector<uint16_t> markerKeys[2];
    for (uint32_t a = 0; a < 2; ++a)
        for (const RefEntry& e : m.axis[a].list)
            if (e.owner == ProximityIndex::MARKER && e.key > m.Q(9.0f) && e.key < m.Q(21.0f))
                markerKeys[a].push_back(e.key);
    ASSERT_GE(markerKeys[0].size(), 2u);
    ASSERT_GE(markerKeys[1].size(), 2u);
    auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
    // A centre in the crowd, now and then with its low or high edge on a
    // marker's key (half extents of 0.5 keep edges on the grid).
    auto place = [&](uint32_t a) {
        if (rng() % 6 == 0) {
            const float k = float(markerKeys[a][rng() % markerKeys[a].size()]) / 64.0f;
            return rng() % 2 ? k + 0.5f : k - 0.5f;
        }
        return grid(9, 21);
    };
    uint32_t nextId = 0;
    auto add = [&]() {
        while (m.objects.count(nextId))
            nextId = (nextId + 1) % kIds;
        m.Add(std::make_unique<Obj>(place(0), place(1), 0.5f, 0.5f), nextId);
    };
    for (uint32_t i = 0; i < 500; ++i)
        add();
    m.CheckLists();
    for (int op = 0; op < 20000 / OT_TEST_WORK_DIVISOR; ++op) {
        const uint32_t r = rng() % 100;
        auto it = m.objects.begin();
        std::advance(it, rng() % m.objects.size());
        GameObject& o = it->second->o;
        if (r < 75) {
            // Mostly a step within a bucket either way, sometimes onto a
            // marker's key, sometimes across the crowd or out of it.
            const uint32_t kind = rng() % 10;
            if (kind < 6) {
                o.m_Position.x += grid(-0.5f, 0.5f);
                o.m_Position.y += grid(-0.5f, 0.5f);
            } else if (kind < 8) {
                o.m_Position.Set(place(0), place(1), 0);
            } else if (kind < 9) {
                o.m_Position.x += grid(-3, 3);
                o.m_Position.y += grid(-3, 3);
            } else {
                o.m_Position.Set(grid(100, 200), grid(100, 200), 0);
            }
            m.Move(it->first);
        } else if (r < 88 || m.objects.size() == kSlots) {
            m.Remove(it->first);
        } else {
            add();
        }
        if (r % 4 == 0) {
            const float x0 = grid(8, 22), y0 = grid(8, 22);
            const float x1 = x0 + grid(0, 2), y1 = y0 + grid(0, 2);
            ASSERT_EQ(Rect(m.index, x0, y0, x1, y1), m.ExpectedRect(x0, y0, x1, y1)) << "op " << op;
        }
        if (op % 8 == 0)
            m.CheckLists();
        if (HasFatalFailure())
            return;
    }
    m.CheckLists();
}

}  // namespace

// A callback of a walk-ordered query may ask the index again: every level
// visits as the ordered walk does.
struct NestedWalkLevel {
    ProximityIndex* index;
    uint32_t depth;
    std::vector<std::vector<uint32_t>>* seen;

    static int32_t Visit(uint32_t id, void* user)
    {
        NestedWalkLevel* l = static_cast<NestedWalkLevel*>(user);
        (*l->seen)[l->depth].push_back(id);
        // The first visit of each level opens the next one.
        if ((*l->seen)[l->depth].size() == 1 && l->depth + 1 < l->seen->size()) {
            NestedWalkLevel next{l->index, l->depth + 1, l->seen};
            l->index->QueryRectInWalkOrder(Visit, &next, ProximityRect{18, 18, 26, 26});
        }
        return 0;
    }
};

// The near-first query in a crowd at the map's corner (some of it off the
// map, some large footprints clipped by its edge), on grids of two cell
// sizes: it visits answers only, once each, and every answer whose object
// stands within the reach of the point, on the map or off it, and (given a
// direction ahead) not behind the point along it; a nearest search that
// lowers the reach as it goes finds the nearest answer.
TEST(ProximityIndexTest, NearFirstVisitsEveryAnswerWithinReach)
{
    for (const float cell : {4.0f, 2.0f}) {
        ProximityIndex p;
        p.Init(kWidth, kHeight, 8.0f, 1000, 1000, cell);
        std::mt19937 rng(7717);
        auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
        std::vector<std::unique_ptr<Obj>> objects;
        for (uint32_t id = 0; id < 900; ++id) {
            // One in ten large, clipped by the map's edge: filed well inside.
            const bool large = id % 10 == 0;
            const float half = large ? grid(4, 10) : grid(0, 1);
            objects.push_back(std::make_unique<Obj>(large ? grid(-3, 1) : grid(-3, 30), grid(-3, 30), half, half));
            ASSERT_EQ(p.AddObject(&objects.back()->o, id), 1);
        }
        struct Near {
            const std::vector<std::unique_ptr<Obj>>* objects;
            float x, y, reach2;
            bool shrink;
            float ahead[2];
            bool useAhead;
            std::vector<uint32_t> ids;
            float Distance2(uint32_t id) const
            {
                const Z_Vector& at = (*objects)[id]->o.m_Position;
                return (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y);
            }
            bool Behind(uint32_t id) const
            {
                const Z_Vector& at = (*objects)[id]->o.m_Position;
                return useAhead && ahead[0] * (at.x - x) + ahead[1] * (at.y - y) < 0.0f;
            }
        };
        int visitsPassedOver = 0;
        for (int query = 0; query < 4000; ++query) {
            const float x0 = grid(-4, 16), y0 = grid(-4, 16);
            const ProximityRect rect{x0, y0, x0 + grid(0, 16), y0 + grid(0, 16)};
            const std::vector<uint32_t> answers = RectAnyOrder(p, rect.x0, rect.y0, rect.x1, rect.y1, false);
            const bool shrink = query % 2 == 1;
            const float reach = grid(0, 6);
            Near near{&objects, grid(rect.x0 - 4, rect.x1 + 4), grid(rect.y0 - 4, rect.y1 + 4),
                      shrink ? std::numeric_limits<float>::infinity() : reach * reach, shrink, {0.0f, 0.0f},
                      query % 3 != 0, {}};
            // Directions on the grid too, some along an axis: objects right
            // across the point are not behind it.
            near.ahead[0] = float(int32_t(rng() % 5u) - 2);
            near.ahead[1] = float(int32_t(rng() % 5u) - 2);
            if (query % 4 == 0)
                near.x = -grid(1, 6);  // a point off the map
            const float fixedReach2 = near.reach2;
            p.QueryRectNearFirst(
                [](uint32_t id, void* user) -> int32_t {
                    Near* n = static_cast<Near*>(user);
                    n->ids.push_back(id);
                    if (n->shrink && !n->Behind(id) && n->Distance2(id) < n->reach2)
                        n->reach2 = n->Distance2(id);
                    return 1;
                },
                &near, rect, near.x, near.y, &near.reach2, near.useAhead ? near.ahead : nullptr);
            std::vector<uint32_t> visited = near.ids;
            std::sort(visited.begin(), visited.end());
            ASSERT_TRUE(std::adjacent_find(visited.begin(), visited.end()) == visited.end()) << "query " << query;
            ASSERT_TRUE(std::includes(answers.begin(), answers.end(), visited.begin(), visited.end()))
                << "query " << query;
            visitsPassedOver += static_cast<int>(answers.size() - visited.size());
            float nearest = std::numeric_limits<float>::infinity();
            for (uint32_t id : answers) {
                if (near.Behind(id))
                    continue;
                nearest = std::min(nearest, near.Distance2(id));
                if (!shrink && near.Distance2(id) <= fixedReach2) {
                    ASSERT_TRUE(std::binary_search(visited.begin(), visited.end(), id))
                        << "cell " << cell << " query " << query;
                }
            }
            if (shrink) {
                ASSERT_EQ(near.reach2, nearest) << "cell " << cell << " query " << query;
            }
        }
        EXPECT_GT(visitsPassedOver, 10000);  // the reach does pass over cells
    }
}

// A pass asked before the rectangle's test leaves the visits as a visit that
// ignores what the pass turns away would see them, in the same order, for a
// search that lowers its reach as it goes (near-first, with and without a
// direction ahead) and for one that stops early (any order); a pass that
// turns everything away leaves nothing.
TEST(ProximityIndexTest, PassingVisitsAreTheVisitsThePassLetsThrough)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 8.0f, 1000, 1000, 2.0f);
    std::mt19937 rng(4242);
    auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
    std::vector<std::unique_ptr<Obj>> objects;
    for (uint32_t id = 0; id < 600; ++id) {
        const float half = id % 10 == 0 ? grid(1, 3) : grid(0, 1);
        objects.push_back(std::make_unique<Obj>(grid(0, 40), grid(0, 40), half, half));
        ASSERT_EQ(p.AddObject(&objects.back()->o, id), 1);
    }
    const auto passes = [](uint16_t id) { return id % 3 != 0; };
    int nonEmpty = 0;
    for (int query = 0; query < 2000; ++query) {
        const float x0 = grid(0, 36), y0 = grid(0, 36);
        const ProximityRect rect{x0, y0, x0 + grid(0, 8), y0 + grid(0, 8)};
        const ProximityIndex::RectKeys keys = p.GetRectKeys(rect);
        const float x = grid(x0 - 2, x0 + 10), y = grid(y0 - 2, y0 + 10);
        const float ahead[2] = {float(int32_t(rng() % 5u) - 2), float(int32_t(rng() % 5u) - 2)};
        const float* direction = query % 2 == 0 ? ahead : nullptr;
        // Near-first: each visit lowers the reach to its object's distance.
        auto nearFirst = [&](bool passing, std::vector<uint32_t>* seen) {
            float reach2 = std::numeric_limits<float>::infinity();
            auto visit = [&](uint16_t id, uint16_t) {
                if (!passing && !passes(id))
                    return 1;
                seen->push_back(id);
                const Z_Vector& at = objects[id]->o.m_Position;
                reach2 = std::min(reach2, (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y));
                return 1;
            };
            if (passing)
                p.VisitRectNearFirstPassing(keys, x, y, &reach2, direction, passes, visit);
            else
                p.VisitRectNearFirst(keys, x, y, &reach2, direction, visit);
        };
        std::vector<uint32_t> plain, passed;
        nearFirst(false, &plain);
        nearFirst(true, &passed);
        ASSERT_EQ(passed, plain) << "near-first query " << query;
        nonEmpty += plain.empty() ? 0 : 1;
        // Any order, stopping at the third visit let through.
        auto anyOrder = [&](bool passing, std::vector<uint32_t>* seen) {
            auto visit = [&](uint16_t id, uint16_t) {
                if (!passing && !passes(id))
                    return 1;
                seen->push_back(id);
                return seen->size() < 3 ? 1 : 0;
            };
            if (passing)
                p.VisitRectAnyOrderPassing(keys, passes, visit);
            else
                p.VisitRectAnyOrder(keys, visit);
        };
        plain.clear(), passed.clear();
        anyOrder(false, &plain);
        anyOrder(true, &passed);
        ASSERT_EQ(passed, plain) << "any-order query " << query;
        passed.clear();
        p.VisitRectAnyOrderPassing(keys, [](uint16_t) { return false; }, [&](uint16_t id, uint16_t) {
            passed.push_back(id);
            return 1;
        });
        ASSERT_TRUE(passed.empty()) << "query " << query;
    }
    EXPECT_GT(nonEmpty, 1000);
}

// The any-order visits (passing or not) pass over footprints by their
// centre keys as last filed: footprints moved a little inside their cell,
// moved across cells and grown on a move are visited exactly where QueryRect
// answers them.
TEST(ProximityIndexTest, PassingVisitsFollowMovedFootprints)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 8.0f, 400, 400, 2.0f);
    std::mt19937 rng(77);
    auto grid = [&](float lo, float hi) { return OnGrid(rng, lo, hi); };
    std::vector<std::unique_ptr<Obj>> objects;
    for (uint32_t id = 0; id < 300; ++id) {
        objects.push_back(std::make_unique<Obj>(grid(10, 30), grid(10, 30), 0.5f, 0.5f));
        ASSERT_EQ(p.AddObject(&objects.back()->o, id), 1);
    }
    for (int round = 0; round < 40; ++round) {
        for (auto& o : objects) {
            // Mostly steps of a fraction of a cell; now and then a jump, and
            // in one round a footprint that grows.
            const float step = rng() % 8 == 0 ? 3.0f : 0.3f;
            o->o.m_Position.x = std::clamp(o->o.m_Position.x + grid(-step, step), 2.0f, 38.0f);
            o->o.m_Position.y = std::clamp(o->o.m_Position.y + grid(-step, step), 2.0f, 38.0f);
            if (round == 20 && &o == &objects[7])
                o->o.m_FootprintHalfExtents.Set(2.5f, 1.5f, 0);
            p.MoveObject(&o->o);
        }
        for (int query = 0; query < 25; ++query) {
            const float x0 = grid(0, 38), y0 = grid(0, 38);
            const ProximityRect rect{x0, y0, x0 + grid(0, 2), y0 + grid(0, 2)};
            std::vector<uint32_t> walked = Rect(p, rect.x0, rect.y0, rect.x1, rect.y1), passed;
            p.VisitRectAnyOrderPassing(
                p.GetRectKeys(rect), [](uint16_t) { return true; },
                [&](uint16_t id, uint16_t) {
                    passed.push_back(id);
                    return 1;
                });
            std::sort(walked.begin(), walked.end());
            std::sort(passed.begin(), passed.end());
            ASSERT_EQ(passed, walked) << "round " << round << " query " << query;
            std::vector<uint32_t> plain = RectAnyOrder(p, rect.x0, rect.y0, rect.x1, rect.y1, false);
            std::sort(plain.begin(), plain.end());
            ASSERT_EQ(plain, walked) << "round " << round << " query " << query;
        }
    }
}

// An object placed without a move of its footprint (as a unit put inside a
// building is) stands a little away from where its keys were filed: the
// near-first query still visits it where it stands within the reach (and
// ahead), though its keys alone lie beyond the reach or behind the point.
TEST(ProximityIndexTest, NearFirstVisitsObjectsAwayFromTheirKeys)
{
    struct Case {
        float x;          // the point, on the object's row
        float reach;
        bool useAhead;    // ahead along +x
    };
    const Case cases[] = {
        {20.2f, 0.5f, true},   // keys 0.2 behind the point, the object 0.2 ahead
        {20.6f, 0.3f, false},  // keys 0.6 away, the object 0.2
    };
    for (const Case& c : cases) {
        ProximityIndex p;
        p.Init(kWidth, kHeight, 8.0f, 10, 10, 2.0f);
        Obj moved(20.0f, 20.0f, 0.5f, 0.5f);
        ASSERT_EQ(p.AddObject(&moved.o, 1), 1);
        moved.o.m_Position.x = 20.4f;
        const float ahead[2] = {1.0f, 0.0f};
        float reach2 = c.reach * c.reach;
        std::vector<uint32_t> ids;
        p.QueryRectNearFirst([](uint32_t id, void* user) -> int32_t {
            static_cast<std::vector<uint32_t>*>(user)->push_back(id);
            return 1;
        }, &ids, ProximityRect{18.0f, 18.0f, 23.0f, 22.0f}, c.x, 20.0f, &reach2, c.useAhead ? ahead : nullptr);
        EXPECT_EQ(ids, std::vector<uint32_t>{1}) << "point " << c.x;
    }
}

TEST(ProximityIndexTest, WalkOrderedQueriesNestInTheirCallbacks)
{
    ProximityIndex p;
    p.Init(kWidth, kHeight, 5.0f, 64, 40);
    std::vector<std::unique_ptr<Obj>> objs;
    for (uint32_t i = 0; i < 40; ++i) {
        objs.push_back(std::make_unique<Obj>(20.0f + static_cast<float>(i % 8) * 0.5f,
                                             20.0f + static_cast<float>(i / 8) * 0.75f, 0.4f, 0.4f));
        ASSERT_EQ(p.AddObject(&objs.back()->o, i), 1);
    }
    const std::vector<uint32_t> walk = Rect(p, 18, 18, 26, 26);
    ASSERT_EQ(walk.size(), 40u);
    std::vector<std::vector<uint32_t>> seen(8);
    NestedWalkLevel top{&p, 0, &seen};
    p.QueryRectInWalkOrder(NestedWalkLevel::Visit, &top, ProximityRect{18, 18, 26, 26});
    for (const std::vector<uint32_t>& level : seen)
        EXPECT_EQ(level, walk);
}

namespace {

// What VisitCandidates visits for a rectangle, with each footprint's keys.
std::vector<std::array<uint32_t, 6>> CandidatesOf(const ProximityIndex& index, const ProximityRect& rect)
{
    std::vector<std::array<uint32_t, 6>> seen;
    const ProximityIndex::Node* nx = index.GetNodes(0);
    const ProximityIndex::Node* ny = index.GetNodes(1);
    index.VisitCandidates(rect, [&](uint32_t id, uint16_t slot) {
        seen.push_back({id, slot, nx[slot].m_Key, nx[slot + 1].m_Key, ny[slot].m_Key, ny[slot + 1].m_Key});
        return true;
    });
    return seen;
}

}  // namespace

TEST(ProximityIndexTest, ChangesAwayFromARectangleLeaveItsCandidatesAsTheyWere)
{
    constexpr uint32_t kIds = 200, kSlots = 150;
    ProximityIndex index;
    index.Init(kWidth, kHeight, 5.0f, kIds, kSlots);
    std::mt19937 rng(4417);
    auto coordinate = [&](float hi) { return float(rng() % uint32_t(hi * 4)) / 4.0f; };
    std::map<uint32_t, std::unique_ptr<Obj>> objects;
    struct Snapshot {
        ProximityRect rect;
        uint32_t since;
        std::vector<std::array<uint32_t, 6>> candidates;
    };
    std::vector<Snapshot> snapshots;
    int held = 0, broke = 0;
    for (int op = 0; op < 20000 / OT_TEST_WORK_DIVISOR; ++op) {
        const uint32_t r = rng() % 100;
        if (r < 30 && objects.size() < kSlots) {
            uint32_t id = rng() % kIds;
            while (objects.count(id))
                id = (id + 1) % kIds;
            // Mostly small bodies; now and then one larger than any before.
            const float half = rng() % 200 == 0 ? 2.0f + float(op % 7) : 0.5f;
            auto obj = std::make_unique<Obj>(coordinate(kWidth), coordinate(kHeight), half, half);
            ASSERT_EQ(index.AddObject(&obj->o, id), 1);
            objects[id] = std::move(obj);
        } else if (r < 85 && !objects.empty()) {
            auto it = objects.begin();
            std::advance(it, rng() % objects.size());
            GameObject& o = it->second->o;
            if (rng() % 3 == 0) {
                o.m_Position.x = coordinate(kWidth);
                o.m_Position.y = coordinate(kHeight);
            } else {
                o.m_Position.x = std::clamp(o.m_Position.x + float(int(rng() % 41) - 20) / 4.0f, 0.0f, kWidth);
                o.m_Position.y = std::clamp(o.m_Position.y + float(int(rng() % 41) - 20) / 4.0f, 0.0f, kHeight);
            }
            index.MoveObject(&o);
        } else if (!objects.empty()) {
            auto it = objects.begin();
            std::advance(it, rng() % objects.size());
            index.RemoveObject(&it->second->o);
            objects.erase(it);
        }
        // Every rectangle said untouched since its snapshot has the same
        // candidates, keys and all; one that is not is taken again.
        for (Snapshot& s : snapshots) {
            if (index.ChangedOnlyAway(s.since, s.rect)) {
                ++held;
                ASSERT_EQ(CandidatesOf(index, s.rect), s.candidates) << "op " << op;
            } else {
                ++broke;
                s.since = index.GetChangeCount();
                s.candidates = CandidatesOf(index, s.rect);
            }
        }
        if (snapshots.size() < 12) {
            const float x = coordinate(kWidth), y = coordinate(kHeight), w = coordinate(20.0f);
            const ProximityRect rect{x - w, y - w, x + w, y + w};
            snapshots.push_back({rect, index.GetChangeCount(), CandidatesOf(index, rect)});
        }
    }
    EXPECT_GT(held, 1000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(broke, 100 / OT_TEST_WORK_DIVISOR);
    // Emptying the index touches every rectangle.
    const uint32_t since = index.GetChangeCount();
    index.Free();
    EXPECT_FALSE(index.ChangedOnlyAway(since, ProximityRect{1.0f, 1.0f, 2.0f, 2.0f}));
}

// The filed footprints are the whole map's candidates, each once with the
// slot it is filed in, through fillings, moves (off the map too) and
// removals that leave slots free in the middle.
TEST(ProximityIndexTest, FiledFootprintsAreTheWholeMapsCandidates)
{
    constexpr uint32_t kIds = 64, kSlots = 40;
    ProximityIndex index;
    const auto filed = [&index] {
        std::vector<std::pair<uint32_t, uint16_t>> seen;
        index.VisitFiled([&](uint32_t id, uint16_t slot) { seen.emplace_back(id, slot); });
        return seen;
    };
    EXPECT_TRUE(filed().empty());  // before Init
    index.Init(kWidth, kHeight, 5.0f, kIds, kSlots);
    std::mt19937 rng(7713);
    std::map<uint32_t, std::unique_ptr<Obj>> objects;
    for (int op = 0; op < 400; ++op) {
        const uint32_t r = rng() % 10;
        if (r < 4 && objects.size() < kSlots) {
            uint32_t id = rng() % kIds;
            while (objects.count(id))
                id = (id + 1) % kIds;
            auto obj = std::make_unique<Obj>(float(rng() % 1000), float(rng() % 700), 0.5f, 0.5f);
            ASSERT_EQ(index.AddObject(&obj->o, id), 1);
            objects[id] = std::move(obj);
        } else if (r < 7 && !objects.empty()) {
            auto it = objects.begin();
            std::advance(it, rng() % objects.size());
            it->second->o.m_Position.x = float(int(rng() % 1200) - 100);
            it->second->o.m_Position.y = float(int(rng() % 900) - 100);
            index.MoveObject(&it->second->o);
        } else if (!objects.empty()) {
            auto it = objects.begin();
            std::advance(it, rng() % objects.size());
            index.RemoveObject(&it->second->o);
            objects.erase(it);
        }
        std::vector<std::pair<uint32_t, uint16_t>> expected;
        for (const auto& [id, obj] : objects)
            expected.emplace_back(id, static_cast<uint16_t>(obj->o.m_ProximitySlot));
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_EQ(filed(), expected) << "op " << op;
        std::vector<std::pair<uint32_t, uint16_t>> candidates;
        index.VisitCandidates(ProximityRect{-1.0e7f, -1.0e7f, 1.0e7f, 1.0e7f}, [&](uint32_t id, uint16_t slot) {
            candidates.emplace_back(id, slot);
            return true;
        });
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        ASSERT_EQ(candidates, expected) << "op " << op;
    }
}
