// One drawn frame's unit step without the renderer: opacity (fog, corpse,
// dock, spawn and horse fades), the model brought to the drawing time and
// the drawing orientation, for 2,000 units of which a quarter fade in.
#include <benchmark/benchmark.h>

#include <vector>

#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitBenchSetup.h"

namespace {

// Times Unit::UpdateFrame over a crowd whose units all play the single state of this small model.
// The shared fixture starts the model system and managers once; each run then empties the unit and
// order pools, sets the model clock to 1000 and creates its units. The timed loop moves the
// drawing time on by 16 a frame, and no game turn runs in between.
const char kFrameWalker[] = R"(model framewalker version 302 group 1
bone Root - 0 0 0 flags 0x1
bone Body Root 0 0 1 flags 0x2
clip Stride 1.0
key Root 0 pos 0 0 0
key Root 1 pos 0 1 0
key Body 0 rot 1 0 0 0
key Body 0.5 rot 1 0 0 10
key Body 1 rot 1 0 0 0
mesh framewalker
box -0.3 -0.3 0 0.3 0.3 1.8 bone Body
state Walk loop
entry clip Stride
)";

bool PrepareFrameBench()
{
    return PrepareUnitBench("ot_unit_frame_bench", kFrameWalker, "framewalker.mdl",
                            "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                            "C15=1 C18=0.5\n");
}

void BM_UnitFrameStep(benchmark::State& state)
{
    if (!PrepareFrameBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    // The fixture outlives a run, and the library may call this function several times, so the
    // units of the run before must go or the pool would fill.
    UnitManager::Reset();
    OrderManager::FreeAll();
    const int64_t count = state.range(0);
    std::vector<Unit*> units;
    UnitModel::SetClock(1000);
    for (int64_t i = 0; i < count; ++i) {
        // Rows of 50, two apart: unit 1999 stands at (108, 88).
        const float x = 10.0f + static_cast<float>(i % 50) * 2.0f, y = 10.0f + static_cast<float>(i / 50) * 2.0f;
        Unit* u = UnitManager::CreateUnit(3, static_cast<int32_t>(i % 8), Z_Vector(x, y, 0.0f), 0.0f);
        if (u == nullptr) {
            state.SkipWithError("pool full");
            return;
        }
        AnimRequest r;
        r.State = 0;
        u->SetAnimation(r);
        // The fade starts at the model clock's own 1000, so the first timed frame, 1016, sees it
        // 16 into its course.
        if (i % 4 == 0)
            u->m_SpawnFadeStart = 1000;
        units.push_back(u);
    }
    uint32_t frame = 1000;
    for (auto _ : state) {
        frame += 16;
        for (Unit* u : units)
            u->UpdateFrame(frame);
        benchmark::DoNotOptimize(units.front()->m_Alpha);
    }
    state.counters["units"] = static_cast<double>(count);
}
BENCHMARK(BM_UnitFrameStep)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
