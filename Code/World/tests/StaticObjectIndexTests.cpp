/*
 * Checks the static object index, which keeps object footprints as sorted edge entries on two
 * axes, first with small worked cases and then with random operations against a model. Built owns
 * the objects and the index over them; Model adds each object's edge keys and a live flag, and
 * works out the expected answers by scanning them. Because the order of results is compared as
 * well, Model also walks the index's own sorted entries to put its hits in order. The random tests
 * build once, copy the keys into the model, then mix queries with removals, clearing the live flag
 * beside each Remove. The last test uses no model and checks that regions refused by MayAnswerRect
 * really hold no answers.
 */
#include "World/StaticObjectIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "World/GameObject.h"

namespace {

// One key is exactly 1/64 of a world unit (see the proximity index tests).
constexpr float kWidth = 1023.984375f;
// Both axes share the scale of 64 keys a unit, so y ends at key 600 * 64 = 38400 while x runs up
// to 65535.
constexpr float kHeight = 600.0f;

// The position is the footprint's centre and hx and hy are half sizes: {100, 100, 2, 3} covers x
// 98 to 102 and y 97 to 103.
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
    // Queries go on after a 0, so the vector receives the whole answer in the order it was
    // reported.
    return 0;
}

struct Built {
    StaticObjectIndex index;
    // Held through pointers because Insert is given the object's address, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Obj>> objects;

    void Build(const std::vector<std::array<float, 4>>& rects)
    {
        index.Begin(kWidth, kHeight, static_cast<uint32_t>(rects.size()));
        for (const auto& r : rects) {
            // The id is the rectangle's position in rects, so one number names the rectangle, the
            // object and the reported hit.
            objects.push_back(std::make_unique<Obj>(r[0], r[1], r[2], r[3]));
            EXPECT_EQ(index.Insert(&objects.back()->o, static_cast<uint32_t>(objects.size() - 1)), 1);
        }
        index.Finish();
    }
    std::vector<uint32_t> Point(float x, float y)
    {
        std::vector<uint32_t> ids;
        index.QueryPoint(Collect, &ids, x, y);
        return ids;
    }
    std::vector<uint32_t> Rect(float x0, float y0, float x1, float y1)
    {
        std::vector<uint32_t> ids;
        index.QueryRect(Collect, &ids, x0, y0, x1, y1);
        return ids;
    }
};

std::vector<uint32_t> Sorted(std::vector<uint32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(StaticObjectIndexTest, BuildSortsAndRecordsFirstEntries)
{
    Built b;
    b.Build({{100, 100, 2, 3}, {50, 400, 1, 1}, {-1, 10, 2, 2}});
    ASSERT_EQ(b.index.IsBuilt(), 1);
    // Two edges for each of the three objects make 6, and the arrays hold two entries more.
    ASSERT_EQ(b.index.GetSize(), 8u);
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const StaticObjectIndex::Entry* e = b.index.GetEntries(axis);
        for (uint32_t i = 1; i < 8; ++i)
            EXPECT_LE(e[i - 1].m_Key, e[i].m_Key);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // The slot packs two array positions: the high 16 bits for axis 0, the low 16 bits for
        // axis 1.
        const uint32_t slot = b.objects[i]->o.m_ProximitySlot;
        EXPECT_EQ(b.index.GetEntries(0)[slot >> 16].m_Object, i);
        EXPECT_EQ(b.index.GetEntries(1)[slot & 0xFFFF].m_Object, i);
        EXPECT_EQ(b.objects[i]->o.IsInProximityIndex(), 1);
    }
    // Clamped to the map: object 2's left edge is at 0.
    EXPECT_EQ(b.index.GetEntries(0)[b.objects[2]->o.m_ProximitySlot >> 16].m_Key, 0);
    // These are full sizes, twice the half extents: object 0 gives 2 * 2 = 4 and 2 * 3 = 6.
    EXPECT_EQ(b.index.GetLargestWidth(), 4.0f);
    EXPECT_EQ(b.index.GetLargestHeight(), 6.0f);
    // Insertion after Finish, an index beyond the count, or more objects
    // than the count are refused.
    Obj extra(5, 5, 1, 1);
    EXPECT_EQ(b.index.Insert(&extra.o, 0), 0);
    StaticObjectIndex small;
    small.Begin(kWidth, kHeight, 1);
    EXPECT_EQ(small.Insert(&extra.o, 1), 0);
    EXPECT_EQ(small.Insert(&extra.o, 0), 1);
    EXPECT_EQ(small.Insert(&extra.o, 0), 0);
}

TEST(StaticObjectIndexTest, PointAndRectangleEdges)
{
    Built b;
    // Object 0 spans 98 to 102 on both axes, object 1 spans 70 to 130, and object 2 spans x 139 to
    // 141 and y 99 to 101.
    b.Build({{100, 100, 2, 2}, {100, 100, 30, 30}, {140, 100, 1, 1}});
    // A point on an object's right or top edge (equal keys) is inside it;
    // on its left or bottom edge it is not, as the sweeps find only edges
    // below the point's key on the way down. Objects come nearest lower edge
    // first.
    EXPECT_EQ(b.Point(102, 102), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(b.Point(141, 101), (std::vector<uint32_t>{2}));
    EXPECT_EQ(b.Point(98, 100), (std::vector<uint32_t>{1}));
    EXPECT_EQ(b.Point(139, 100), (std::vector<uint32_t>{}));
    EXPECT_EQ(b.Point(103, 100), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(b.Point(-1, 100).empty());
    // A region inside the big one has no edge inside but is reported.
    EXPECT_EQ(b.Rect(110, 110, 115, 115), (std::vector<uint32_t>{1}));
    // The same region with its corners swapped: the order of the corners must not matter.
    EXPECT_EQ(b.Rect(115, 115, 110, 110), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Sorted(b.Rect(99, 99, 101, 101)), (std::vector<uint32_t>{0, 1}));
    // A range wider than the largest object: only objects with an edge
    // inside the range on both axes.
    EXPECT_EQ(Sorted(b.Rect(0, 0, 200, 200)), (std::vector<uint32_t>{0, 1, 2}));
    // The big one spans 95..105 in y without an edge there: it comes last.
    EXPECT_EQ(b.Rect(0, 95, 200, 105), (std::vector<uint32_t>{0, 2, 1}));
}

int32_t RejectAll(uint32_t, void*)
{
    // To FindNearest a 0 refuses the candidate, whereas a null callback accepts every object.
    return 0;
}

TEST(StaticObjectIndexTest, NearestAndRemoval)
{
    StaticObjectIndex empty;
    empty.Begin(kWidth, kHeight, 0);
    empty.Finish();
    // No distance can be negative, so a value still at -1 shows that a search without a result
    // leaves it unwritten.
    float distance = -1.0f;
    EXPECT_EQ(empty.FindNearest(nullptr, nullptr, 5, 5, &distance), 0xFFFFu);
    EXPECT_EQ(distance, -1.0f);

    Built b;
    b.Build({{100, 100, 2, 2}, {110, 100, 1, 1}, {100, 108, 1, 1}});
    EXPECT_EQ(b.index.FindNearest(RejectAll, nullptr, 100, 100, &distance), 0xFFFFu);
    EXPECT_EQ(distance, -1.0f);
    // Containing the point: distance 0, and it wins.
    EXPECT_EQ(b.index.FindNearest(nullptr, nullptr, 101, 101, &distance), 0u);
    EXPECT_EQ(distance, 0.0f);
    // Object 1 begins at x 109, 2 away; object 0 ends at x 102, 5 away.
    EXPECT_EQ(b.index.FindNearest(nullptr, nullptr, 107, 100, &distance), 1u);
    EXPECT_FLOAT_EQ(distance, 2.0f);
    // Gaps (3, 4) to object 0, (4, 5) to 1 and (4, 1) to 2.
    EXPECT_EQ(b.index.FindNearest(nullptr, nullptr, 105, 106, &distance), 2u);
    EXPECT_FLOAT_EQ(distance, std::sqrt(17.0f));
    // After removal the object is never reported again; the others stay.
    b.index.Remove(&b.objects[0]->o);
    EXPECT_EQ(b.objects[0]->o.IsInProximityIndex(), 0);
    b.index.Remove(&b.objects[0]->o);  // twice: nothing
    EXPECT_EQ(b.Point(100, 100), (std::vector<uint32_t>{}));
    EXPECT_EQ(b.Point(110, 100), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Sorted(b.Rect(0, 0, 200, 200)), (std::vector<uint32_t>{1, 2}));
    // With object 0 gone, object 2 is 6 away in y (107 - 101) and object 1 is 8 away in x (109 -
    // 101).
    EXPECT_EQ(b.index.FindNearest(nullptr, nullptr, 101, 101, &distance), 2u);
    // Removal must leave both arrays in key order, since the sweeps rely on it to know when to
    // stop.
    for (uint32_t axis = 0; axis < 2; ++axis) {
        const StaticObjectIndex::Entry* e = b.index.GetEntries(axis);
        for (uint32_t i = 1; i < b.index.GetSize(); ++i)
            EXPECT_LE(e[i - 1].m_Key, e[i].m_Key);
    }
    b.index.Clear();
    EXPECT_EQ(b.index.FindNearest(nullptr, nullptr, 101, 101), 0xFFFFu);
}

// --- Differential test --------------------------------------------------------

struct Model {
    Built b;
    // Per object: low x, high x, low y, high y, so axis a has its pair at 2 * a and 2 * a + 1.
    std::vector<std::array<uint16_t, 4>> keys;
    // Removal only clears the flag; the keys stay in place so that ids remain valid positions.
    std::vector<bool> live;

    uint16_t KX(float v) const { return b.index.Key(v, kWidth); }
    uint16_t KY(float v) const { return b.index.Key(v, kHeight); }

    // Both ends count, so rectangles that share just an edge key overlap. ExpectedPoint differs:
    // it leaves out the low edges.
    std::set<uint32_t> Overlapping(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) const
    {
        std::set<uint32_t> hits;
        for (uint32_t i = 0; i < keys.size(); ++i)
            if (live[i] && keys[i][0] <= x1 && keys[i][1] >= x0 && keys[i][2] <= y1 && keys[i][3] >= y0)
                hits.insert(i);
        return hits;
    }
    // Gives the first entry whose key is at least k, or the size if there is none. Entries equal
    // to k therefore belong to the upward walk, and a downward walk from here meets only smaller
    // keys.
    uint32_t Start(uint32_t axis, uint16_t k) const
    {
        const StaticObjectIndex::Entry* e = b.index.GetEntries(axis);
        uint32_t i = 0;
        while (i < b.index.GetSize() && e[i].m_Key < k)
            ++i;
        return i;
    }
    // The hits come from the keys alone; the y entries only put them in order. The first walk goes
    // up through the edges within the range, the second goes down from below it and finds objects
    // that span the range without an edge inside. Since erase succeeds once per id, an object with
    // both edges in the range is listed once, at its lower one.
    std::vector<uint32_t> ExpectedRect(float x0, float y0, float x1, float y1) const
    {
        const uint16_t ky0 = KY(std::min(y0, y1)), ky1 = KY(std::max(y0, y1));
        std::set<uint32_t> hits = Overlapping(KX(std::min(x0, x1)), ky0, KX(std::max(x0, x1)), ky1);
        std::vector<uint32_t> out;
        const StaticObjectIndex::Entry* e = b.index.GetEntries(1);
        const uint32_t t = Start(1, ky0);
        for (uint32_t i = t; i < b.index.GetSize() && e[i].m_Key <= ky1; ++i)
            if (hits.erase(e[i].m_Object))
                out.push_back(e[i].m_Object);
        for (uint32_t i = t; i-- > 0;)
            if (hits.erase(e[i].m_Object))
                out.push_back(e[i].m_Object);
        // An overlapping object has a y edge within the range or its low edge below it, so the two
        // walks must use up every hit.
        EXPECT_TRUE(hits.empty());
        return out;
    }
    std::vector<uint32_t> ExpectedPoint(float x, float y) const
    {
        std::vector<uint32_t> out;
        // Keys are clamped to the map, so without this test a point past the far border would
        // match objects that reach the border.
        if (!(x >= 0 && x <= kWidth && y >= 0 && y <= kHeight))
            return out;
        const uint16_t kx = KX(x), ky = KY(y);
        std::set<uint32_t> hits;
        for (uint32_t i = 0; i < keys.size(); ++i)
            if (live[i] && keys[i][0] < kx && kx <= keys[i][1] && keys[i][2] < ky && ky <= keys[i][3])
                hits.insert(i);
        // Reported at the lower y edge, walking down from the start.
        const StaticObjectIndex::Entry* e = b.index.GetEntries(1);
        std::set<uint32_t> below;
        // A hit's high key is at least ky and lies at or after the start, so this walk can meet
        // only its low edge.
        for (uint32_t i = Start(1, ky); i-- > 0;)
            if (hits.count(e[i].m_Object) && below.insert(e[i].m_Object).second)
                out.push_back(e[i].m_Object);
        return out;
    }
    // The nearest search stepped over the arrays as the sweeps go: the
    // object whose total is completed first wins a tie.
    uint32_t ExpectedNearest(const std::set<uint32_t>& rejected, float x, float y) const
    {
        const uint16_t q[2] = {KX(x), KY(y)};
        const int64_t size = b.index.GetSize();
        // Cursors 0 and 1 walk down and up in x, 2 and 3 down and up in y; one outside the array
        // has finished.
        int64_t cur[4];
        for (uint32_t a = 0; a < 2; ++a) {
            cur[2 * a] = int64_t(Start(a, q[a])) - 1;
            cur[2 * a + 1] = Start(a, q[a]);
        }
        // An object that covers the point on an axis is at distance 0 there, yet its edges may be
        // as far off as its full size. The sweeps must therefore reach at least the largest size,
        // however near the best object is; F is that reach squared, in keys.
        uint64_t lw = KX(b.index.GetLargestWidth()), lh = KY(b.index.GetLargestHeight());
        const uint64_t F = std::max(lw * lw, lh * lh);
        // The first limit stops no sweep: the widest gap squared, 65535 * 65535 = 4294836225, is
        // still below it.
        uint64_t best = ~0ull, limit = 0xFFFFFFFFull;
        uint32_t bestId = 0xFFFF;
        // One distance per object is enough: it belongs to the axis that met the object first, and
        // meeting it on the other axis completes the total.
        std::vector<uint16_t> dist(keys.size());
        std::vector<bool> seen[2] = {std::vector<bool>(keys.size()), std::vector<bool>(keys.size())};
        bool moved = true;
        while (moved) {
            moved = false;
            // Each cursor takes one entry per round. This order decides which of two equally near
            // objects completes first, and as only a smaller total replaces the best, that one is
            // kept.
            for (int c = 0; c < 4; ++c) {
                if (cur[c] < 0 || cur[c] >= size)
                    continue;
                const uint32_t a = c / 2;
                const bool down = (c & 1) == 0;
                const StaticObjectIndex::Entry& e = b.index.GetEntries(a)[cur[c]];
                const int64_t next = down ? cur[c] - 1 : cur[c] + 1;
                // Removed and refused entries are stepped over before the limit is tested, so they
                // can never end a sweep.
                if (e.m_Object == 0xFFFF || rejected.count(e.m_Object)) {
                    cur[c] = next;
                    moved = true;
                    continue;
                }
                uint32_t d = down ? q[a] - e.m_Key : e.m_Key - q[a];
                if (uint64_t(d) * d > limit) {
                    // Entries further along this direction are no nearer, so the cursor is put
                    // past the end for good.
                    cur[c] = size;
                    continue;
                }
                // The limit was tested against the edge itself; only now does a span that covers
                // the point count as 0. With the point at key 100 and a span of 70 to 130, the
                // edge is 30 away but d becomes 0.
                const uint16_t lo = keys[e.m_Object][2 * a], hi = keys[e.m_Object][2 * a + 1];
                if (lo <= q[a] && q[a] <= hi)
                    d = 0;
                if (seen[1 - a][e.m_Object]) {
                    const uint64_t total = uint64_t(d) * d + uint64_t(dist[e.m_Object]) * dist[e.m_Object];
                    if (total < best) {
                        best = total;
                        bestId = e.m_Object;
                        limit = std::max(total, F);
                    }
                } else if (!seen[a][e.m_Object] || d < dist[e.m_Object]) {
                    dist[e.m_Object] = uint16_t(d);
                    seen[a][e.m_Object] = true;
                }
                cur[c] = next;
                moved = true;
            }
        }
        return bestId;
    }
    // Squared distance in keys from the point to the object's rectangle, 0 inside it or on an
    // edge. It does not depend on any sweep order, so it can check the distance of a result even
    // where ties make the id ambiguous.
    uint64_t Gap(uint32_t i, float x, float y) const
    {
        const uint16_t q[2] = {KX(x), KY(y)};
        uint64_t total = 0;
        for (int a = 0; a < 2; ++a) {
            const uint16_t lo = keys[i][2 * a], hi = keys[i][2 * a + 1];
            const uint64_t d = q[a] < lo ? lo - q[a] : (q[a] > hi ? q[a] - hi : 0);
            total += d * d;
        }
        return total;
    }
};

// A value between lo and hi on the 1/64 grid, drawn from rng.
float GridValue(std::mt19937& rng, float lo, float hi)
{
    // Both ends can be drawn: 0 to 2.5 gives the 161 values 0/64 to 160/64. hi must not be below
    // lo, as c = a - 1 would make the modulus 0.
    const int32_t a = int32_t(lo * 64), c = int32_t(hi * 64);
    return float(a + int32_t(rng() % uint32_t(c - a + 1))) / 64.0f;
}

// Points to a set local to the current operation, so it must be set again before each search that
// uses the callback.
std::set<uint32_t>* sRejected = nullptr;
int32_t AcceptUnlessRejected(uint32_t id, void*)
{
    return sRejected->count(id) ? 0 : 1;
}

TEST(StaticObjectIndexTest, MatchesABruteForceModelOverRandomOperations)
{
    // The fixed seed and plain modulo draws repeat the same operations on every run, so a reported
    // op number can be reproduced.
    std::mt19937 rng(5161);
    const auto grid = [&](float lo, float hi) { return GridValue(rng, lo, hi); };
    Model m;
    constexpr uint32_t kCount = 1500;
    std::vector<std::array<float, 4>> rects;
    for (uint32_t i = 0; i < kCount; ++i) {
        // About one object in thirty is much larger, which raises the largest size and with it how
        // far the sweeps have to go for all queries.
        const float h = rng() % 30 == 0 ? grid(4, 12) : grid(0, 2.5f);
        rects.push_back({grid(-2, kWidth + 2), grid(-2, kHeight + 2), h, rng() % 3 ? h : grid(0, 3)});
    }
    m.b.Build(rects);
    for (uint32_t i = 0; i < kCount; ++i) {
        const GameObject& o = m.b.objects[i]->o;
        // Taken from the object's position and extents, not read back from the entries, so a
        // wrongly stored edge shows up as a difference.
        m.keys.push_back({m.KX(o.m_Position.x - o.m_FootprintHalfExtents.x),
                          m.KX(o.m_Position.x + o.m_FootprintHalfExtents.x),
                          m.KY(o.m_Position.y - o.m_FootprintHalfExtents.y),
                          m.KY(o.m_Position.y + o.m_FootprintHalfExtents.y)});
        m.live.push_back(true);
    }
    int hits = 0;
    for (int op = 0; op < 100000 / OT_TEST_WORK_DIVISOR; ++op) {
        const uint32_t r = rng() % 100;
        // Of 100 draws, 3 remove an object, 32 ask for a rectangle, 32 for a point and 33 for the
        // nearest object. A removal may pick an object that is already gone.
        if (r < 3) {
            const uint32_t i = rng() % kCount;
            m.b.index.Remove(&m.b.objects[i]->o);
            m.live[i] = false;
        } else if (r < 35) {
            const float x0 = grid(-5, kWidth + 5), y0 = grid(-5, kHeight + 5);
            // Most ranges reach at most 20 units to either side, which also gives swapped corners;
            // one in eight may stretch across the map on that axis.
            const float x1 = rng() % 8 ? x0 + grid(-20, 20) : grid(-5, kWidth + 5);
            const float y1 = rng() % 8 ? y0 + grid(-20, 20) : grid(-5, kHeight + 5);
            const std::vector<uint32_t> got = m.b.Rect(x0, y0, x1, y1);
            ASSERT_EQ(got, m.ExpectedRect(x0, y0, x1, y1)) << "op " << op;
            hits += int(got.size());
        } else if (r < 67) {
            float x = grid(-1, kWidth + 1), y = grid(-1, kHeight + 1);
            // Half of the points are put exactly on an object's centre, edge or corner, where
            // confusing < with <= would change the answer.
            if (rng() % 2) {
                const GameObject& o = m.b.objects[rng() % kCount]->o;
                x = o.m_Position.x + o.m_FootprintHalfExtents.x * float(int(rng() % 3) - 1);
                y = o.m_Position.y + o.m_FootprintHalfExtents.y * float(int(rng() % 3) - 1);
            }
            const std::vector<uint32_t> got = m.b.Point(x, y);
            ASSERT_EQ(got, m.ExpectedPoint(x, y)) << "op " << op << " at " << x << "," << y;
            hits += int(got.size());
        } else {
            const float x = grid(-1, kWidth + 1), y = grid(-1, kHeight + 1);
            std::set<uint32_t> rejected;
            // In a third of the searches about half of the ids are refused; the others pass a null
            // callback.
            if (rng() % 3 == 0)
                for (uint32_t i = 0; i < kCount; ++i)
                    if (rng() % 2)
                        rejected.insert(i);
            sRejected = &rejected;
            float distance = -1.0f;
            const uint32_t got =
                m.b.index.FindNearest(rejected.empty() ? nullptr : AcceptUnlessRejected, nullptr, x, y, &distance);
            ASSERT_EQ(got, m.ExpectedNearest(rejected, x, y)) << "op " << op;
            // A second check that knows nothing of sweeps: the chosen object must be as near as
            // the best one found by a full scan, which would catch a mistake the stepped model
            // shared with the index.
            uint64_t bestGap = ~0ull;
            for (uint32_t i = 0; i < kCount; ++i)
                if (m.live[i] && !rejected.count(i))
                    bestGap = std::min(bestGap, m.Gap(i, x, y));
            if (bestGap == ~0ull) {
                ASSERT_EQ(got, 0xFFFFu);
            } else {
                ASSERT_NE(got, 0xFFFFu) << "op " << op;
                ASSERT_EQ(m.Gap(got, x, y), bestGap) << "op " << op;
                // A key is 1/64 of a unit, so a squared gap of 16384 is 128 keys, or a distance of
                // 2.
                ASSERT_FLOAT_EQ(distance, float(std::sqrt(double(bestGap)) * (kWidth / 65535.0f)));
            }
        }
    }
    // Without a minimum of hits, a run in which both sides answered nothing would pass.
    EXPECT_GT(hits, 10000 / OT_TEST_WORK_DIVISOR);
}

// Few objects over the map, most rectangles far from all of them, many just
// touching an edge, on either side of the squares the index counts its
// objects in (256 keys, 4 world units), with removals: every rectangle
// answers what the model answers, in the same order.
TEST(StaticObjectIndexTest, SparseObjectsAnswerRectanglesNearTheirEdgesAndNothingFarAway)
{
    std::mt19937 rng(9377);
    const auto grid = [&](float lo, float hi) { return GridValue(rng, lo, hi); };
    Model m;
    constexpr uint32_t kCount = 40;
    std::vector<std::array<float, 4>> rects;
    for (uint32_t i = 0; i < kCount; ++i) {
        const float h = i % 10 == 0 ? grid(6, 20) : grid(0, 2.5f);
        // Some centres on the squares' corners, the rest anywhere.
        const float x = i % 4 == 0 ? 4.0f * float(rng() % 256) : grid(-2, kWidth + 2);
        const float y = i % 4 == 1 ? 4.0f * float(rng() % 150) : grid(-2, kHeight + 2);
        rects.push_back({x, y, h, rng() % 3 ? h : grid(0, 3)});
    }
    m.b.Build(rects);
    for (uint32_t i = 0; i < kCount; ++i) {
        const GameObject& o = m.b.objects[i]->o;
        m.keys.push_back({m.KX(o.m_Position.x - o.m_FootprintHalfExtents.x),
                          m.KX(o.m_Position.x + o.m_FootprintHalfExtents.x),
                          m.KY(o.m_Position.y - o.m_FootprintHalfExtents.y),
                          m.KY(o.m_Position.y + o.m_FootprintHalfExtents.y)});
        m.live.push_back(true);
    }
    int empty = 0, answered = 0;
    for (int op = 0; op < 40000 / OT_TEST_WORK_DIVISOR; ++op) {
        // Removed objects can still be picked below, so rectangles are also tried at edges that
        // should no longer answer.
        if (rng() % 200 == 0) {
            const uint32_t i = rng() % kCount;
            m.b.index.Remove(&m.b.objects[i]->o);
            m.live[i] = false;
        }
        float x0, y0;
        if (rng() % 2) {
            // A corner a few keys either side of an object's edge.
            const GameObject& o = m.b.objects[rng() % kCount]->o;
            // -1, 0 and 1 choose the low edge, the centre or the high edge, separately for each
            // axis.
            const float sx = float(int(rng() % 3) - 1), sy = float(int(rng() % 3) - 1);
            x0 = o.m_Position.x + sx * o.m_FootprintHalfExtents.x + float(int(rng() % 7) - 3) / 64.0f;
            y0 = o.m_Position.y + sy * o.m_FootprintHalfExtents.y + float(int(rng() % 7) - 3) / 64.0f;
        } else {
            x0 = grid(-5, kWidth + 5);
            y0 = grid(-5, kHeight + 5);
        }
        // Up to 6 units either way, so a rectangle may stay within one 4-unit square or cross into
        // its neighbours.
        const float x1 = x0 + grid(-6, 6), y1 = y0 + grid(-6, 6);
        const std::vector<uint32_t> got = m.b.Rect(x0, y0, x1, y1);
        ASSERT_EQ(got, m.ExpectedRect(x0, y0, x1, y1)) << "op " << op << " at " << x0 << "," << y0;
        ++(got.empty() ? empty : answered);
    }
    // Both outcomes need a minimum, as an index that gave only one kind of answer would leave the
    // other untested.
    EXPECT_GT(empty, 4000 / OT_TEST_WORK_DIVISOR);
    EXPECT_GT(answered, 2000 / OT_TEST_WORK_DIVISOR);
}

// A rectangle the index says it cannot answer holds only rectangles that
// answer nothing, before and after removals, until the index is built
// again; near objects it says it may.
TEST(StaticObjectIndexTest, RectanglesItCannotAnswerHoldOnlyEmptyOnesUntilBuiltAgain)
{
    std::mt19937 rng(4711);
    const auto grid = [&](float lo, float hi) { return GridValue(rng, lo, hi); };
    std::vector<std::array<float, 4>> rects;
    for (uint32_t i = 0; i < 30; ++i)
        rects.push_back({grid(0, kWidth), grid(0, kHeight), grid(0, 3), grid(0, 3)});
    Built b;
    b.Build(rects);
    const uint32_t builds = b.index.GetBuildCount();
    EXPECT_NE(builds, 0u);
    // A region of no size at the object's low corner still touches it, so a refusal here would
    // lose a real answer.
    for (const auto& r : rects)
        EXPECT_TRUE(b.index.MayAnswerRect(r[0] - r[2], r[1] - r[3], r[0] - r[2], r[1] - r[3]));
    int refused = 0;
    for (int op = 0; op < 4000 / OT_TEST_WORK_DIVISOR; ++op) {
        if (op % 400 == 399)
            b.index.Remove(&b.objects[rng() % rects.size()]->o);
        const float x0 = grid(-10, kWidth + 10), y0 = grid(-10, kHeight + 10);
        const float x1 = x0 + grid(0, 12), y1 = y0 + grid(0, 12);
        // Only a refusal is a promise; a region that may answer can still turn out empty.
        if (b.index.MayAnswerRect(x0, y0, x1, y1))
            continue;
        ++refused;
        for (int k = 0; k < 8; ++k) {
            // The second corner is drawn from the room left beyond the first, which keeps each
            // inner rectangle within the refused one.
            const float a = grid(x0, x1), c = grid(y0, y1);
            const float e = a + grid(0, x1 - a), f = c + grid(0, y1 - c);
            ASSERT_TRUE(b.Rect(a, c, e, f).empty()) << a << "," << c << " in " << x0 << "," << y0;
            // Inner regions must be refused too, so that one refusal can stand for everything
            // inside it.
            ASSERT_FALSE(b.index.MayAnswerRect(a, c, e, f));
        }
    }
    EXPECT_GT(refused, 1000 / OT_TEST_WORK_DIVISOR);
    // Removals do not change the count: taking objects away cannot make a refused region answer.
    EXPECT_EQ(b.index.GetBuildCount(), builds);
    Built again;
    again.Build(rects);
    // Each index was built once, so a counter kept per index would give equal values here; the
    // count has to differ between indexes as well.
    EXPECT_NE(again.index.GetBuildCount(), builds);
    b.index.Clear();
    EXPECT_FALSE(b.index.MayAnswerRect(0, 0, kWidth, kHeight));
}

}  // namespace
