// One console frame (the per-frame callback of the console screen): the mode
// chosen from the selection and the information area, counters, tokens and
// shortcut buttons refreshed, with three peasants selected (the build menu,
// every button's price checked) and with twelve soldiers (the unit grid of
// eight portraits with their bars). The figure is the console's own work;
// nothing is drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Interface/Console.h"
#include "Interface/InterfaceManager.h"
#include "Interface/SelectionManager.h"
#include "support/ConsoleTestGame.h"

namespace {

struct ConsoleBench
{
    ConsoleTestGame game;
    std::string folder;
    bool ok = false;

    explicit ConsoleBench(int32_t unitKind, uint32_t units)
    {
        setenv("OT_HEADLESS", "1", 1);
        char pattern[] = "/tmp/ot_console_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        std::string error;
        if (!game.Start(folder, &error))
            return;
        Z_Screen* s = Z_Screen::FromHandle(Console::SetSkin(CONSOLE_SKIN_DRAGON, 1));
        if (s == nullptr || !InterfaceManager::ShowConsole(CONSOLE_SKIN_DRAGON, 0, s))
            return;
        for (uint32_t i = 0; i < units; ++i)
            SelectionManager::SelectUnit(ConsoleTestGame::MakeUnit(unitKind, 0, 5.0f + i, 20.0f));
        ConsoleTestGame::Frame();
        ok = SelectionManager::GetSelectedCount() == units;
    }
    ~ConsoleBench()
    {
        game.Stop();
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
};

void RunFrames(benchmark::State& state, int32_t kind, uint32_t units, int32_t mode)
{
    ConsoleBench bench(kind, units);
    if (!bench.ok || Console::GetMode() != mode) {
        state.SkipWithError("the console did not start");
        return;
    }
    for (auto _ : state)
        ConsoleTestGame::Frame();
}

void BM_ConsoleFrameWithBuildMenu(benchmark::State& state)
{
    RunFrames(state, 5, 3, CONSOLE_MODE_BUILD);
}
BENCHMARK(BM_ConsoleFrameWithBuildMenu);

void BM_ConsoleFrameWithUnitGrid(benchmark::State& state)
{
    RunFrames(state, 7, 12, CONSOLE_MODE_UNITS);
}
BENCHMARK(BM_ConsoleFrameWithUnitGrid);

}  // namespace
