// The minimap of a 256 x 256-cell level made by the level writer: the whole
// build (terrain layer, scaled display layer, marks, fog layer and the first
// refresh), and one refresh with the fog on and two players of 500 units
// each. No renderer: the figures are the CPU work that precedes an upload.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Interface/MiniMap.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/PlayerManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "support/PlayerTestData.h"
#include "z_standard/Z_Random.h"

namespace {

// The size counts cells, but positions run on a finer scale: the start at 470 lies beyond 256. The
// fixture scatters units from 4 to 508, so a smaller level needs that range reduced.
const char* kMiniMapLevel = R"(
size 256 256
ground 0 -1
paint 1 -1 0 0 256 512
height flat 6
height noise 5 1.5 20
height hill 256 256 90 -8
water 1 0
start 40 40
start 470 470
)";

struct MiniMapFixture
{
    // Players exist before units are created for them, and the units before the fog starts. A
    // checked step that fails aborts, rather than leaving a half-built game to be timed.
    MiniMapFixture()
    {
        Terrain_SetResourceLoading(false);
        if (!LoadPlayerTestData())
            std::abort();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        std::string error;
        if (!LevelWriter::BuildLevel(kMiniMapLevel, gLevel, &error))
            std::abort();
        gLevel.GetTerrain()->AddTextureSetEntry({0, 0, 0xFF4C8A3Au});
        gLevel.GetTerrain()->AddTextureSetEntry({1, 1, 0xFF9C8452u});
        PlayerManager::CreatePlayers();
        PlayerManager::SetLocalPlayer(0);
        if (!OrderManager::Init() || !UnitManager::Init())
            std::abort();
        // One generator with a fixed seed serves both players: runs stay comparable, and the
        // second player's places continue the sequence instead of repeating the first's.
        Z_Random r;
        r.Seed(3);
        for (int32_t p = 0; p < 2; ++p) {
            for (int i = 0; i < 500; ++i) {
                const Z_Vector at(r.NextFloat(4.0f, 508.0f), r.NextFloat(4.0f, 508.0f), 0.0f);
                Unit* u = UnitManager::CreateUnit(7, p, at, 0.0f);
                if (u == nullptr)
                    std::abort();
                u->SetSightRadius(20.0f);
                // No game turns run here, so the sight position is recorded by hand once the unit
                // has its place and radius.
                u->SnapshotSightPosition();
            }
        }
        if (!FogOfWar::Init(&gSightOffsetTable))
            std::abort();
        FogOfWar::SetEnabled(1);
    }
};

// Built on the first call and then shared, so both benchmarks use the same units and the setup
// stays outside their timed loops.
MiniMapFixture& Fixture()
{
    static MiniMapFixture f;
    return f;
}

void BM_MiniMapBuildOf256By256Level(benchmark::State& state)
{
    Fixture();
    for (auto _ : state) {
        if (!MiniMap::Build(gLevel.m_Name, 100, gLevel.GetTerrain()))
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(MiniMap::GetLivePixels());
    }
}
BENCHMARK(BM_MiniMapBuildOf256By256Level)->Unit(benchmark::kMillisecond);

void BM_MiniMapRefreshWithFogAnd1000Units(benchmark::State& state)
{
    Fixture();
    // Builds its own map, so this benchmark can run alone. A failure flagged before the loop
    // starts makes it run no iterations, hence no return.
    if (!MiniMap::Build(gLevel.m_Name, 100, gLevel.GetTerrain()))
        state.SkipWithError("the build failed");
    for (auto _ : state) {
        MiniMap::Update(1);
        benchmark::DoNotOptimize(MiniMap::GetLivePixels());
    }
}
BENCHMARK(BM_MiniMapRefreshWithFogAnd1000Units)->Unit(benchmark::kMicrosecond);

}  // namespace
