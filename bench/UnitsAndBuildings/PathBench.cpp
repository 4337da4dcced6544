// A route across a 256 x 256-cell level with a wall of one gap per quarter.
#include <benchmark/benchmark.h>

#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "World/PathingRegionMap.h"
#include "World/RegionMatrix.h"

// Times creating and freeing one long path, from corner to corner of a walled grid. The cell
// matrix must be complete before the region map is computed from it, and the generator uses both.
static void BM_PathAcrossLevel(benchmark::State& state)
{
    const uint32_t side = 256;
    RegionMatrix matrix;
    matrix.Create(side, side);
    for (uint32_t r = 0; r < side; ++r)
        for (uint32_t c = 0; c < side; ++c) {
            // Walls stand in columns 32, 96, 160 and 224. Column 32 opens at rows 0, 1, 64, 65 and
            // so on, column 96 at 16, 17, 80, 81, so neighbouring gaps never line up and the route
            // must bend.
            const bool wall = (c % 64 == 32) && !((r / 16) % 4 == (c / 64) % 4 && r % 16 < 2);
            if (!wall)
                matrix.SetCell(c, r);
        }
    PathingRegionMap map;
    LevelWriter::ComputeRegionMap(matrix, side, side, nullptr, map);
    map.SetWorldSize(2.0f * side, 2.0f * side);
    GridPathGenerator generator(&map, &matrix, side, side);
    InitPathPools(2.0f * side, 2.0f * side);
    const Z_Vector from(3, 3, 0), to(2.0f * side - 3, 2.0f * side - 3, 0);
    for (auto _ : state) {
        Path* path = Path::Create(from, to, &generator);
        benchmark::DoNotOptimize(path);
        // Freed in each iteration, so paths do not pile up in the pools.
        Path::Free(path);
    }
    FreePathPools();
}
BENCHMARK(BM_PathAcrossLevel);
