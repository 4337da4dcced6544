// One frame of meters for 2,000 highlighted units on the recording device at
// 800 x 600: each unit's anchor projected and its health, stamina and load
// bars put into the batch, then the batch flushed. The figure is the meters'
// own work (projection, quads, batching and the recorded draw calls), not a
// GPU's; the draw-call counter must stay at 10 or below.
#include "Interface/MeterGraphic.h"
#include "Platform/PlatDeviceRecorder.h"
#include "Platform/PlatWindow.h"
#include "Z_Rasterizer/Z_Rasterizer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

struct MeterBench
{
    PlatDeviceRecorder rec;
    PlatWindow window;

    MeterBench()
    {
        setenv("OT_HEADLESS", "1", 1);
        rec.recordTextureStages = 0;
        PlatSetDevice(&rec);
        window.width = 800;
        window.height = 600;
        Z_DisplaySettings settings;
        settings.modeIndex = RasterizerSizeToDisplayMode(&window.width, &window.height);
        RasterizerInit(1, &settings, &window);
        Z_Matrix m;
        RasterizerSetPerspective(m, 1.1f, 800.0f / 600.0f, 8.0f, 200.0f);
        const Z_Vector eye(50.0f, -10.0f, 60.0f), target(50.0f, 50.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
        RasterizerSetView(m, &eye, &target, &up);
        MeterGraphic::Init();
    }
    ~MeterBench()
    {
        MeterGraphic::Shutdown();
        RasterizerShutdown();
        PlatSetDevice(nullptr);
    }
};

void BM_MetersOf2000HighlightedUnits(benchmark::State& state)
{
    MeterBench bench;
    if (!RasterizerIsReady()) {
        state.SkipWithError("the recording device did not start");
        return;
    }
    const float bars[3] = {0.9f, 0.6f, 0.3f};
    uint32_t draws = 0, recorded = 0;
    for (auto _ : state) {
        MeterGraphic::BeginBatch();
        for (uint32_t i = 0; i < 2000; ++i) {
            const Z_Vector at(10.0f + static_cast<float>(i % 50) * 1.6f, 20.0f + static_cast<float>(i / 50) * 1.6f,
                              2.0f);
            MeterGraphic::DrawUnitBars(at, 3, bars, i % 7 == 0 ? 1 : 0);
        }
        MeterGraphic::FlushBatch();
        draws = MeterGraphic::GetDrawCallCount();
        recorded = static_cast<uint32_t>(bench.rec.Count("DrawIndexedPrimitive"));
        bench.rec.ClearCalls();
    }
    state.counters["draws"] = draws;
    state.counters["device_draws"] = recorded;
    if (draws > 10 || recorded > 10)
        state.SkipWithError("more than 10 draw calls");
}
BENCHMARK(BM_MetersOf2000HighlightedUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
