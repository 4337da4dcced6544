// The world pass over a battle: 300 soldiers and archers of two players
// in the middle of a level of the game folder, drawn through the game's own
// world pass from the game camera's height, with the move marker and the
// weather's layers as a player sees them. In BM_WorldFrameBattle the two
// lines stand facing each other, most of them holding still; in
// BM_WorldFrameBattleFighting both players are told to fight and to
// attack-move through each other's line and the game goes on, a turn at
// each turn's length of frames 16 ms apart (the turns themselves not
// measured), so that the units walk and strike and their poses change
// from frame to frame as in a played battle. Needs a display (a hidden window;
// run under Xvfb).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/GameClock.h"
#include "Platform/PlatWindow.h"
#include "Shell/RenderPasses.h"
#include "Tools/WorldScene/WorldScene.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/EffectManager.h"
#include "Z_Rasterizer/Z_Rasterizer.h"
#include "models/ParticleRendering.h"
#include "z_standard/Z_Archive.h"

namespace {

constexpr uint32_t kUnits = 300;

void DrawBattle(benchmark::State& state, const char* records, uint32_t turns, bool playing)
{
    uint32_t width = 1024, height = 768;
    PlatWindow* window = nullptr;
    if (const int opened = WorldSceneOpenRenderer("bench_Shell_WorldFrameBench", width, height, window);
        opened >= 0) {
        state.SkipWithError(opened == 77 ? "no display" : "the renderer did not start");
        return;
    }
    WorldSceneOptions options;
    options.gameDir = OT_GAME_DIR;
    options.level = "Test Valley (2)";
    options.players = 2;
    options.turns = 0;
    options.records = records;
    WorldScene scene;
    std::string error;
    if (!scene.Start(options, &error)) {
        state.SkipWithError(("the level did not start: " + error).c_str());
        RasterizerShutdown();
        PlatWindowDestroy(window);
        return;
    }
    const Z_MountHandle effects = Z_MountArchive(Z_String(u"effects\\Effects.KPX"));
    InitParticleRendering();
    EffectManager::Init();
    // Two lines of 150, soldiers and archers, 12 paces apart, closing in.
    const float cx = 72.0f, cy = 40.0f;
    for (uint32_t k = 0; k < kUnits; ++k) {
        const int32_t player = static_cast<int32_t>(k & 1);
        const uint32_t i = k / 2;
        const float x = cx - 15.0f + static_cast<float>(i % 15) * 2.0f;
        const float y =
            cy + (player == 0 ? -6.0f : 6.0f) + (player == 0 ? -1.0f : 1.0f) * 2.0f * static_cast<float>(i / 15);
        UnitManager::CreateUnit((i & 1) ? 12 : 7, player, Z_Vector(x, y, 0.0f), player == 0 ? 1.57f : -1.57f);
    }
    HeadlessTurnReport report;
    for (uint32_t t = 0; t < turns; ++t)
        scene.Game().RunTurn(&report);
    scene.LookAt(cx, cy, 45.0f, 0.8f, 0.0f);
    for (int i = 0; i < 4; ++i)
        scene.DrawFrame(nullptr, nullptr);
    if (!playing) {
        for (auto _ : state)
            scene.DrawFrame(nullptr, nullptr);
    } else {
        const uint32_t length = std::max<uint32_t>(gGameClock.GetTurnLength(), 1);
        uint32_t into = 0;
        for (auto _ : state) {
            if (into >= length) {
                state.PauseTiming();
                scene.Game().RunTurn(&report);
                state.ResumeTiming();
                into = 0;
            }
            RenderPasses::RenderWorld(scene.Game().GetNow() + into);
            into += 16;
        }
    }
    state.counters["units"] = static_cast<double>(UnitManager::GetUnitCount());
    EffectManager::Shutdown();
    ShutdownParticleRendering();
    Z_UnmountArchive(effects);
    scene.Stop();
    RasterizerShutdown();
    PlatWindowDestroy(window);
}
void BM_WorldFrameBattle(benchmark::State& state)
{
    DrawBattle(state, "", 30, false);
}

void BM_WorldFrameBattleFighting(benchmark::State& state)
{
    // Player 0's line is south of the middle, player 1's north.
    DrawBattle(state, "1 fight 0 1\n2 order_attack_move 0 72 52\n2 order_attack_move 1 72 28\n", 30, true);
}

// The 90th percentile of the repetitions' frame times beside the median
// (--benchmark_repetitions=N).
double Percentile90(const std::vector<double>& v)
{
    if (v.empty())
        return 0.0;
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    const size_t rank = (sorted.size() * 9 + 9) / 10;  // nearest rank
    return sorted[std::min(rank, sorted.size()) - 1];
}

BENCHMARK(BM_WorldFrameBattle)->Unit(benchmark::kMillisecond)->Iterations(200)->ComputeStatistics("p90", Percentile90);
BENCHMARK(BM_WorldFrameBattleFighting)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->ComputeStatistics("p90", Percentile90);

}  // namespace
