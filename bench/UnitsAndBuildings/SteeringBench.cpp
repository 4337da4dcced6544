// Steering a crowd: 400 walkers in a block, each heading across the block
// to a goal 60 units away, so that every one finds neighbours ahead and
// avoids one of them; one iteration steers all 400 once with avoidance on.
#include <benchmark/benchmark.h>

#include "LevelBenchSetup.h"

#include <map>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "z_standard/Z_Fixed.h"

namespace {

const char kSteeringLevel[] = R"(
name "Steering"
size 64 64
height flat 0
pathing 0 1.5 block
pathing 3 1.5 block
)";

std::vector<Unit*> gSteerCrowd;

bool PrepareSteeringCrowd()
{
    if (!gSteerCrowd.empty())
        return true;
    if (!PrepareLevelBench("default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5 C42=3\n", kSteeringLevel))
        return false;
    for (int i = 0; i < 400; ++i) {
        const float x = 34.0f + 1.5f * static_cast<float>(i % 20);
        const float y = 34.0f + 1.5f * static_cast<float>(i / 20);
        Unit* u = UnitManager::CreateUnit(3, 0, Z_Vector(x, y, 0.0f), 0.0f);
        if (u == nullptr || u->Replan(u->m_Position, Z_Vector(x + 60.0f, y, 0.0f), u->m_pPathGenerator, 1) == nullptr)
            return false;
        gSteerCrowd.push_back(u);
    }
    return true;
}

}  // namespace

static void BM_SteerFourHundredWalkersInACrowd(benchmark::State& state)
{
    if (!PrepareSteeringCrowd()) {
        state.SkipWithError("fixture");
        return;
    }
    for (auto _ : state) {
        for (Unit* u : gSteerCrowd) {
            u->m_pSteering->m_Velocity = Z_Vector(1.5f, 0.0f, 0.0f);
            u->m_pSteering->m_Speed = 1.5f;
            u->m_Avoiding = 1;  // avoidance runs every turn
            u->Steer(u);
        }
        benchmark::DoNotOptimize(gSteerCrowd.front()->m_pSteering->m_Velocity);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gSteerCrowd.size()));
}
BENCHMARK(BM_SteerFourHundredWalkersInACrowd);
