// One game turn of the unit manager: idle units and units walking on a move
// order with a walking animation's root motion.
#include <benchmark/benchmark.h>

#include <vector>

#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitBenchSetup.h"

namespace {

// Measures UnitManager::Update for a chosen mix of standing and walking units. The fixture is
// started once, while every run clears the units and orders, creates the idle units first and the
// walkers after them, and then steps the time by 100 an iteration.
const char kWalker[] = R"(model walker version 302 group 1
bone Root - 0 0 0 flags 0x1
bone Body Root 0 0 1 flags 0x2
clip Stand 2.0
key Root 0 pos 0 0 0
key Root 1 pos 0 0 0
clip Stride 1.0
key Root 0 pos 0 0 0
key Root 1 pos 1 0 0
mesh walker
box -0.3 -0.3 0 0.3 0.3 1.8 bone Body
state Stand loop
entry clip Stand
state Walk loop
entry clip Stride
)";

bool Prepare()
{
    // Kind 3 stands (its state 10 is missing, state 0 plays), kind 4 walks.
    return PrepareUnitBench("ot_unit_bench", kWalker, "walker.mdl",
                            "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5\n");
}

void BM_UnitTurn(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("no fixture");
        return;
    }
    UnitManager::Reset();
    OrderManager::FreeAll();
    const int64_t idle = state.range(0), walking = state.range(1);
    for (int64_t i = 0; i < idle + walking; ++i) {
        const float x = 10.0f + static_cast<float>(i % 50) * 2.0f, y = 10.0f + static_cast<float>(i / 50) * 2.0f;
        Unit* u = UnitManager::CreateUnit(3, static_cast<int32_t>(i % 8), Z_Vector(x, y, 0.0f), 0.0f);
        if (u == nullptr) {
            state.SkipWithError("pool full");
            return;
        }
        AnimRequest r;
        // The numbers follow the order of the states in kWalker: 0 is Stand, 1 is Walk. Both
        // groups are created as kind 3, so only this state and the move order below tell them
        // apart.
        r.State = i < idle ? 0 : 1;
        u->SetAnimation(r);
        if (i >= idle) {
            Order move;
            move.m_Kind = ORDER_MOVE;
            move.m_Priority = 1;
            // The goal is 5,000 away while one Stride cycle carries the root by 1, which keeps the
            // walkers from arriving early and turning idle during the measurement.
            move.SetFloat(20, x + 5000.0f);
            move.SetFloat(24, y);
            u->AddOrder(move);
        }
    }
    uint32_t now = 0;
    for (auto _ : state) {
        now += 100;
        UnitManager::Update(now);
    }
    state.counters["units"] = static_cast<double>(UnitManager::GetUnitCount());
}

}  // namespace

// Each pair is idle, then walking: all idle, all walking, and half of each.
BENCHMARK(BM_UnitTurn)->Args({2000, 0})->Args({0, 2000})->Args({1000, 1000})->Unit(benchmark::kMillisecond);
