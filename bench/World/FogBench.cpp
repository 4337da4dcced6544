// The fog of war on a 256 x 256-cell level made by the level writer: one
// update with two players of 1,000 moving units each (sight 15 cells), and
// the vision sharing of ten players.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

// Both benchmarks run on one Fixture that Get builds at first use: data, level, players, managers,
// 2,000 units and last the fog itself. The first shifts every unit and times FogOfWar::Update; the
// second times ShareVision alone, after changing who is in the game and who shares with whom.
// Since that state is global, the second puts the neutral player back out of the game when done.
const char* kBigLevel = R"(
size 256 256
height flat 6
height noise 5 1.5 20
height noise 9 0.4 5
height ring 256 256 100 160 9
height hill 256 256 90 -8
height wall 60 40 60 480 6 8 gap 60 256 10
start 40 40
start 470 470
)";

struct Fixture
{
    // Filled once by the constructor and walked on every timed pass; units created elsewhere would
    // not be moved.
    std::vector<Unit*> units;
    Fixture()
    {
        Terrain_SetResourceLoading(false);
        if (!LoadPlayerTestData())
            std::abort();
        gGameSetup.Reset();
        gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
        gGameOptions.SetGameMode(GAME_MODE_SKIRMISH);
        std::string error;
        if (!LevelWriter::BuildLevel(kBigLevel, gLevel, &error))
            std::abort();
        PlayerManager::CreatePlayers();  // 0, 1 and 9
        // Keeps the neutral player out, so the fog update works for the two players that own
        // units.
        PlayerManager::SetPlayerInGame(NEUTRAL_PLAYER, 0);
        if (!OrderManager::Init() || !UnitManager::Init())
            std::abort();
        Z_Random r;
        r.Seed(7);
        for (int32_t p = 0; p < 2; ++p) {
            for (int i = 0; i < 1000; ++i) {
                const Z_Vector at(r.NextFloat(4.0f, 508.0f), r.NextFloat(4.0f, 508.0f), 0.0f);
                Unit* u = UnitManager::CreateUnit(7, p, at, 0.0f);
                if (u == nullptr)
                    std::abort();
                // A cell is 2 world units wide, so 30 / 2 = 15.
                u->SetSightRadius(30.0f);  // 15 cells
                u->SnapshotSightPosition();
                units.push_back(u);
            }
        }
        if (!FogOfWar::Init(&gSightOffsetTable))
            std::abort();
    }
};

Fixture& Get()
{
    static Fixture f;
    return f;
}

void BM_FogUpdateTwoPlayersOf1000MovingUnits(benchmark::State& state)
{
    Fixture& f = Get();
    float step = 0.7f;
    for (auto _ : state) {
        for (Unit* u : f.units) {
            // The step changes sign after each pass, so units swing between two places 0.7 apart
            // instead of drifting off the map. The snapshot must follow the move, as it records
            // the new position for sight.
            u->m_Position.x += step;
            u->SnapshotSightPosition();
        }
        step = -step;
        FogOfWar::Update();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FogUpdateTwoPlayersOf1000MovingUnits)->Unit(benchmark::kMillisecond);

void BM_ShareVisionTenPlayers(benchmark::State& state)
{
    Get();
    for (int32_t p = 0; p < PLAYER_COUNT; ++p)
        PlayerManager::SetPlayerInGame(p, PlayerManager::GetPlayer(p) != nullptr ? 1 : 0);
    // The odd sums share: player 0 with 1, 3, 5, 7 and 9, but not with 2 or with itself. Half of
    // all pairs are therefore on.
    for (int32_t a = 0; a < PLAYER_COUNT; ++a)
        for (int32_t b = 0; b < PLAYER_COUNT; ++b)
            FogOfWar::SetVisionShare(a, b, (a + b) & 1);
    for (auto _ : state)
        FogOfWar::ShareVision();
    for (int32_t a = 0; a < PLAYER_COUNT; ++a)
        for (int32_t b = 0; b < PLAYER_COUNT; ++b)
            FogOfWar::SetVisionShare(a, b, 1);
    PlayerManager::SetPlayerInGame(NEUTRAL_PLAYER, 0);
}
BENCHMARK(BM_ShareVisionTenPlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
