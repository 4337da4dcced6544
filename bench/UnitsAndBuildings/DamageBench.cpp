// Hits and the per-turn health changes of a full pool: 2,000 units, each
// taking one hit of a cycling damage type (every fourth over time), then one
// turn of damage over time and regeneration.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

// Measures the cost of hits and health changes on a full unit pool. PrepareDamagePool creates the
// units once per process, and every call of the benchmark works on those same units. Each unit is
// hit, takes its two health steps and has its health restored before the next unit's turn, so the
// load does not shrink as rounds go by.
bool PrepareDamagePool()
{
    static bool ready = false;
    if (ready)
        return true;
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=1000 C7=500 C8=100.0 C9=500 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                       "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=0.9 C33=0.8 C34=0.7 C35=0.6\n"
                       "    C36=0.5 C52=2.0 C69=1.0 C71=1.0\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1)
        return false;
    if (!OrderManager::Init() || !UnitManager::Init())
        return false;
    for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
        // Rows of 50, one apart: unit 120 stands at (22, 4).
        const float x = 2.0f + static_cast<float>(i % 50), y = 2.0f + static_cast<float>(i / 50);
        if (UnitManager::CreateUnit(3, static_cast<int32_t>(i % 8), Z_Vector(x, y, 0.0f), 0.0f) == nullptr)
            return false;
    }
    ready = true;
    return true;
}

void BM_HitsAndHealthTurn(benchmark::State& state)
{
    if (!PrepareDamagePool()) {
        state.SkipWithError("no unit pool");
        return;
    }
    uint32_t round = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < UNIT_POOL_CAPACITY; ++i) {
            Unit* u = UnitManager::GetUnit(i);
            // Adding the round shifts the types along: unit 4 takes type 4, then 5, then 0, and so
            // meets all six within six rounds.
            const int32_t type = static_cast<int32_t>((i + round) % 6);
            // The amount is 2.0 in 16.16 fixed point. DoNotOptimize keeps the result in use, so
            // that the compiler cannot drop it.
            benchmark::DoNotOptimize(u->ApplyDamage(-1, nullptr, 2 * 65536, 65536, type, u->m_Position,
                                                    Z_Vector(1, 0, 0), (i & 3) == 0 ? 1 : 0, 0, 0));
            u->ApplyDamageOverTime();
            u->Regenerate();
            // Keep the pool alive from round to round.
            u->SetHealth(1000 * 65536);
        }
        ++round;
    }
    // One item is one unit's hit with its health steps, so the reported rate is in units per
    // second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * UNIT_POOL_CAPACITY);
}
BENCHMARK(BM_HitsAndHealthTurn)->Unit(benchmark::kMicrosecond);

}  // namespace
