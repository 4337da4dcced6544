// A free-spot search from the middle of a crowd of 200 units on open ground:
// the rings must reach past the crowd's edge before a spot is free.
#include <benchmark/benchmark.h>

#include "LevelBenchSetup.h"

#include <map>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/FreeSpot.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "z_standard/Z_Fixed.h"

namespace {

const char kOpenLevel[] = R"(
name "Crowd"
size 64 64
height flat 0
pathing 0 1.5 block
pathing 3 1.5 block
)";

bool PrepareCrowd()
{
    static bool ready = false;
    if (ready)
        return true;
    if (!PrepareLevelBench("default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n", kOpenLevel))
        return false;
    // 200 units on a square grid 1.5 apart around (64, 64); each takes a
    // body of radius 0.71, so no spot inside the crowd is free.
    for (int i = 0; i < 200; ++i) {
        const float x = 64.0f + 1.5f * static_cast<float>(i % 14 - 7);
        const float y = 64.0f + 1.5f * static_cast<float>(i / 14 - 7);
        if (UnitManager::CreateUnit(3, i % 8, Z_Vector(x, y, 0.0f), 0.0f) == nullptr)
            return false;
    }
    ready = true;
    return true;
}

}  // namespace

static void BM_FreeSpotAmongTwoHundredUnits(benchmark::State& state)
{
    if (!PrepareCrowd()) {
        state.SkipWithError("fixture");
        return;
    }
    Unit* searcher = UnitManager::GetUnit(0);
    const Z_Vector centre(64.5f, 64.5f, 0.0f);
    Z_Vector spot;
    for (auto _ : state) {
        const int32_t found = FindFreeSpot(centre, 0.71f, &spot, searcher, 100.0f, nullptr, 0, 1);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(spot);
    }
}
BENCHMARK(BM_FreeSpotAmongTwoHundredUnits);
