// Level loading, ground heights, ray picking and region look-ups on a
// 256 x 256-cell level made by the level writer.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Tools/LevelWriter/LevelWriter.h"

namespace {

// All four benchmarks draw on one BigLevel, built at first use and kept for the process. Its
// constructor builds the level from this text, writes it to bytes and loads those bytes back, so
// the queries run on a level that has been through the loader. The load benchmark reads the same
// bytes into a separate level, leaving the shared one untouched for the height, ray and region
// queries.
const char* kBigLevel = R"(
size 256 256
players 8
height flat 6
height noise 5 1.5 20
height noise 9 0.4 5
height ring 256 256 100 160 9
height hill 256 256 90 -8
height wall 60 40 60 480 6 8 gap 60 256 10
water 1 2.5
player 0 0 0 0
start 40 40
unit 5 0 40 40
static 10 300 300 2 0 0 0
)";

struct BigLevel
{
    Level level;
    std::vector<uint8_t> bytes;
    BigLevel()
    {
        Terrain_SetResourceLoading(false);
        std::string error;
        if (!LevelWriter::BuildLevel(kBigLevel, level, &error) ||
            !LevelWriter::WriteLevel(level, LEVEL_VERSION_CURRENT, bytes, &error))
            std::abort();
        if (!level.LoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), Z_String("big.kdk")))
            std::abort();
    }
};

BigLevel& Big()
{
    static BigLevel big;
    return big;
}

void BM_LoadLevel256(benchmark::State& state)
{
    BigLevel& big = Big();
    // Kept between iterations, so each load after the first also replaces a level already held.
    static Level level;
    for (auto _ : state) {
        const int ok = level.LoadMemory(big.bytes.data(), static_cast<uint32_t>(big.bytes.size()), Z_String("big.kdk"));
        benchmark::DoNotOptimize(ok);
    }
    state.counters["bytes"] = static_cast<double>(big.bytes.size());
}
BENCHMARK(BM_LoadLevel256)->Unit(benchmark::kMillisecond);

// Returns n points as x, y pairs in one flat array. The top 24 bits of s are divided by 2^24 and
// multiplied by 512, giving values from 0 up to but not including 512; half of the range, 8388608,
// becomes 256. The seed is fixed, so height and region look-ups visit the same points.
std::vector<float> Points(size_t n)
{
    std::vector<float> p(2 * n);
    uint32_t s = 12345;
    for (float& f : p) {
        s = s * 1664525u + 1013904223u;
        f = static_cast<float>(s >> 8) / 16777216.0f * 512.0f;
    }
    return p;
}

void BM_GetHeight(benchmark::State& state)
{
    const Terrain& t = *Big().level.GetTerrain();
    const std::vector<float> p = Points(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.GetHeight(p[i], p[i + 1]));
        // 4096 points are 8192 floats: from 8190 the next index is 8192 & 8191 = 0. The mask works
        // only while the array length is a power of two and must change with it.
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_GetHeight);

void BM_RayAcrossTheMap(benchmark::State& state)
{
    const Terrain& t = *Big().level.GetTerrain();
    // Corner to corner, above the highest ground: every cell under the
    // segment is tested.
    const float top = t.GetHighestGround() + 1.0f;
    Z_Vector hit;
    for (auto _ : state) {
        const bool h = t.IntersectRay(Z_Vector(0.5f, 1.0f, top + 10), Z_Vector(511.0f, 510.5f, top), &hit, nullptr);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_RayAcrossTheMap)->Unit(benchmark::kMicrosecond);

void BM_GetRegionAt(benchmark::State& state)
{
    const PathingRegionMap& map = *Big().level.GetPathingCategoryGrid(PATHING_CATEGORY_WALKER);
    const std::vector<float> p = Points(4096);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.GetRegionAt(p[i], p[i + 1]));
        i = (i + 2) & 8191;
    }
}
BENCHMARK(BM_GetRegionAt);

}  // namespace
