// The spatial indices under a game turn's load: 2000 units moving, then
// 20,000 rectangle and nearest queries; static-object queries over 5000
// trees; the grid line walk; the grid tree's per-frame bound update. The
// "allocs" counters count base-library allocations during the timed loop.
#include "World/GameObject.h"
#include "World/ObjectGridTree.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectIndex.h"
#include "z_standard/Z_Memory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Fills a square world of side 512 with objects drawn from fixed-seed random generators, then
// times the spatial structures against them. Units supplies moving objects to the proximity index
// and the grid tree, and Trees fills the static index once. Random probes and points are drawn
// before the timed loops, so generator cost stays out of the figures. The callbacks receive their
// counter through the user pointer. Where allocations are counted, the count is taken after set-up
// and covers all iterations together, not one turn.
constexpr float kWorld = 512.0f;

// The user pointer must be a uint32_t; CountCell below needs a uint64_t, so the two counters can't
// be swapped.
int32_t CountHit(uint32_t, void* user)
{
    ++*static_cast<uint32_t*>(user);
    return 1;
}

int32_t AcceptAll(uint32_t, void*)
{
    return 1;
}

// The objects live in one heap array, so the pointers handed to an index stay valid for the life
// of Units. In the benchmarks Units is declared before the index or tree and therefore outlives
// it.
struct Units {
    std::unique_ptr<GameObject[]> objects;
    std::vector<float> vx, vy;
    explicit Units(uint32_t n, std::mt19937& rng) : objects(new GameObject[n]), vx(n), vy(n)
    {
        std::uniform_real_distribution<float> pos(0.0f, kWorld), vel(-0.6f, 0.6f), size(0.3f, 1.2f);
        for (uint32_t i = 0; i < n; ++i) {
            GameObject& o = objects[i];
            o.m_Position.Set(pos(rng), pos(rng), 0.0f);
            // One draw serves both axes, giving a square footprint with sides from 0.6 to 2.4.
            const float h = size(rng);
            o.m_FootprintHalfExtents.Set(h, h, 0.0f);
            o.m_BoxHalfExtents.Set(h, h, 2.0f);
            vx[i] = vel(rng);
            vy[i] = vel(rng);
        }
    }
    // Moves the first n objects by their velocity; n must not exceed the count given to the
    // constructor. The index isn't told here, so the caller has to follow up with MoveObject.
    void Step(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i) {
            Z_Vector& p = objects[i].m_Position;
            p.x += vx[i];
            p.y += vy[i];
            // A step that leaves the world flips the velocity and adds it twice, which puts the
            // unit one step back from where it started. From 511.8 with velocity 0.5 it reaches
            // 512.3, the velocity becomes -0.5 and the position 511.3. As a step is at most 0.6
            // long, the unit stays inside the world.
            if (p.x < 0.0f || p.x > kWorld)
                vx[i] = -vx[i], p.x += 2 * vx[i];
            if (p.y < 0.0f || p.y > kWorld)
                vy[i] = -vy[i], p.y += 2 * vy[i];
        }
    }
};

// One turn: every unit moves (and is re-keyed), then 10,000 rectangle and
// 10,000 nearest queries around random units.
void BM_ProximityTurn(benchmark::State& state)
{
    constexpr uint32_t kUnits = 2000, kQueries = 10000;
    std::mt19937 rng(1);
    Units units(kUnits, rng);
    ProximityIndex index;
    index.Init(kWorld, kWorld, 5.0f, kUnits, kUnits);
    for (uint32_t i = 0; i < kUnits; ++i)
        index.AddObject(&units.objects[i], i);
    // The probes name units, not places, so the queries follow the units as they move. The same
    // 10,000 are used in each iteration.
    std::vector<uint32_t> probes(kQueries);
    for (uint32_t& p : probes)
        p = rng() % kUnits;
    uint32_t hits = 0, found = 0;
    // 0: the whole turn; 1: moves only; 2: rectangles only; 3: nearest only.
    const int64_t part = state.range(0);
    const uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        // Parts 2 and 3 skip the moves, so their units stay at the starting positions and each
        // iteration repeats identical queries.
        if (part <= 1) {
            units.Step(kUnits);
            for (uint32_t i = 0; i < kUnits; ++i)
                index.MoveObject(&units.objects[i]);
        }
        if (part == 1)
            continue;
        for (uint32_t q = 0; q < kQueries; ++q) {
            const Z_Vector& p = units.objects[probes[q]].m_Position;
            if (part != 3)
                index.QueryRect(CountHit, &hits, ProximityRect{p.x - 4.0f, p.y - 4.0f, p.x + 4.0f, p.y + 4.0f});
            // The centre is shifted by (3, -2) so that the search doesn't start exactly on the
            // probed unit. The comparison binds before the addition, so found grows by 1 for a
            // result other than 0xFFFF. The ids run from 0 to 1999 and can't be mistaken for that
            // value.
            if (part != 2)
                found += index.QueryRadius(AcceptAll, nullptr, p.x + 3.0f, p.y - 2.0f, 20.0f) != 0xFFFF;
        }
    }
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
    // Averaged per iteration, unlike allocs. Parts 1 and 3 report 0 here, as they run no rectangle
    // queries; parts 1 and 2 do the same for found/turn.
    state.counters["hits/turn"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["found/turn"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProximityTurn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Inserts lie between Begin, which gets the object count, and Finish; queries come after that. The
// objects are declared before the index, so they are destroyed after it.
struct Trees {
    std::unique_ptr<GameObject[]> objects;
    StaticObjectIndex index;
    explicit Trees(uint32_t n)
        : objects(new GameObject[n])
    {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> pos(0.0f, kWorld), size(0.5f, 2.5f);
        index.Begin(kWorld, kWorld, n);
        for (uint32_t i = 0; i < n; ++i) {
            objects[i].m_Position.Set(pos(rng), pos(rng), 0.0f);
            const float h = size(rng);
            objects[i].m_FootprintHalfExtents.Set(h, h, 0.0f);
            index.Insert(&objects[i], i);
        }
        index.Finish();
    }
};

void BM_StaticObjectQueries(benchmark::State& state)
{
    Trees trees(5000);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0.0f, kWorld);
    // 4096 is a power of two, so masking with 4095 wraps the running number without a division:
    // 4097 & 4095 is 1. Changing the size means changing the mask too.
    std::vector<float> xs(4096), ys(4096);
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = pos(rng);
        ys[i] = pos(rng);
    }
    const int kind = static_cast<int>(state.range(0));
    uint32_t hits = 0;
    size_t i = 0;
    const uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        const float x = xs[i & 4095], y = ys[i & 4095];
        ++i;
        if (kind == 0) {
            trees.index.QueryPoint(CountHit, &hits, x, y);
        } else if (kind == 1) {
            trees.index.QueryRect(CountHit, &hits, x - 5.0f, y - 5.0f, x + 5.0f, y + 5.0f);
        } else {
            float d;
            // The result is otherwise unused; DoNotOptimize keeps the compiler from dropping it.
            benchmark::DoNotOptimize(trees.index.FindNearest(AcceptAll, nullptr, x, y, &d));
        }
    }
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
    state.SetLabel(kind == 0 ? "point" : kind == 1 ? "rect 10x10" : "nearest");
}
BENCHMARK(BM_StaticObjectQueries)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

int32_t CountCell(int32_t, int32_t, int32_t, void* user)
{
    ++*static_cast<uint64_t*>(user);
    return 1;
}

void BM_WalkGridLine(benchmark::State& state)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> pos(0.0f, kWorld);
    // Four floats make up one line. For i = 4097 the mask gives 1, so s points at c[4] and the
    // line uses c[4] to c[7].
    std::vector<float> c(4096 * 4);
    for (float& v : c)
        v = pos(rng);
    uint64_t cells = 0;
    size_t i = 0;
    for (auto _ : state) {
        const float* s = &c[(i & 4095) * 4];
        ++i;
        WalkGridLine(s[0], s[1], s[2], s[3], 2.0f, 2.0f, CountCell, &cells);
    }
    // Lines differ in length, so a rate per cell says more than one per call; the reported items
    // per second are cells per second.
    state.SetItemsProcessed(static_cast<int64_t>(cells));  // items = cells visited
}
BENCHMARK(BM_WalkGridLine);

// A frame of the grid tree: 2000 units moved and re-filed, then the bounds
// brought up to date.
void BM_GridTreeFrame(benchmark::State& state)
{
    constexpr uint32_t kUnits = 2000;
    std::mt19937 rng(5);
    Units units(kUnits, rng);
    ObjectGridTree tree;
    tree.Build(kWorld, kWorld, 5);
    for (uint32_t i = 0; i < kUnits; ++i)
        tree.AddObject(&units.objects[i]);
    tree.UpdateBounds();
    units.Step(kUnits);
    // This round repeats the work of a timed frame, so growth that happens once isn't charged to
    // the loop. The allocation count is read after it for the same reason.
    for (uint32_t i = 0; i < kUnits; ++i)
        tree.MoveObject(&units.objects[i]);
    tree.UpdateBounds();  // warms the dirty queue's pool
    const uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        units.Step(kUnits);
        for (uint32_t i = 0; i < kUnits; ++i)
            tree.MoveObject(&units.objects[i]);
        tree.UpdateBounds();
    }
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
}
BENCHMARK(BM_GridTreeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
