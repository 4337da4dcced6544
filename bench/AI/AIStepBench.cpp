// The computer players' share of the game turn on the eight-player level
// "Center Ring", eight computer players with 1,500 units spread over their
// starts and a few buildings each, using the game's own data:
//
// - BM_AIStep: one rotation step of the AI manager (one computer player's
//   step: enemy check, economy, region sampling, unit lists, war parties,
//   horses, timers). Reports the 99th percentile in ms (target: 4 ms).
// - BM_TallyTurn: the turn that rebuilds every AI's region tallies: the
//   clear, every unit's values and tallies, and every building's tallies.
//   Reports the 99th percentile in ms (target: 3 ms).
// The percentiles are of the thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"

namespace {

constexpr int32_t kPlayers = 8;
constexpr uint32_t kUnits = 1500;
constexpr int32_t kSoldier = 10;

std::string ReadLevelSource()
{
    std::ifstream in(OT_SOURCE_DIR "/Data/levels/Center Ring (8).txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool PrepareAIBench()
{
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    ready = 0;
    // The rules read the game turn from the turn loop's clock, which the
    // network game's objects install.
    benchmark::DoNotOptimize(&gTurnManager);
    if (!GameModels::Start(Z_String(OT_GAME_DIR "/Models")) ||
        !gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")))
        return false;
    Z_InitTrigTables();
    std::string error;
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(ReadLevelSource(), gLevel, &error))
        return false;
    const Terrain* t = gLevel.GetTerrain();
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    PlayerManager::CreatePlayers();
    if (!OrderManager::Init() || !UnitManager::Init() || !BuildingManager::Init())
        return false;
    const float starts[kPlayers][2] = {{160, 24},  {256, 64}, {296, 160}, {256, 256},
                                       {160, 296}, {64, 256}, {24, 160},  {64, 64}};
    for (int32_t p = 0; p < kPlayers; ++p) {
        Player* player = PlayerManager::GetPlayer(p);
        player->m_StartPosition = Z_Vector(starts[p][0], starts[p][1], 0);
        player->m_InGame = 1;
        player->m_Computer = 1;
    }
    // Units in rings around the starts, some walking towards the centre so
    // that the tallies see them in many regions.
    for (uint32_t i = 0; i < kUnits; ++i) {
        const int32_t p = static_cast<int32_t>(i % kPlayers);
        const float ring = 4.0f + static_cast<float>((i / kPlayers) % 12) * 3.0f;
        const float angle = static_cast<float>(i) * 0.37f;
        const float x = starts[p][0] + ring * Z_CosF(angle), y = starts[p][1] + ring * Z_SinF(angle);
        if (UnitManager::CreateUnit(kSoldier, p, Z_Vector(x, y, 0.0f), 0.0f) == nullptr)
            return false;
    }
    for (int32_t p = 0; p < kPlayers; ++p)
        for (int32_t k = 0; k < 4; ++k) {
            Building* b = BuildingManager::CreateBuilding(6, p, -1, 1);
            if (b == nullptr)
                return false;
            BuildingManager::PlaceBuilding(
                b, Z_Vector(starts[p][0] + 8.0f * static_cast<float>(k) - 12.0f, starts[p][1] + 12.0f, 0.0f), 0.0f);
            b->SetHealthPct(100 << 16);
        }
    AIPlayerProfileManager::LoadFolder(Z_String(OT_GAME_DIR "/AIProfiles"));
    AIManager::Init();
    ready = AIManager::GetAICount() == kPlayers ? 1 : 0;
    return ready == 1;
}

void TallyTurn()
{
    AIManager::BeginTick();
    uint32_t cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u; u = UnitManager::NextUnit(&cursor))
        if (!u->IsDead())
            AIManager::ObserveUnit(u);
    for (uint32_t i = 0; i < BuildingManager::GetBuildingCount(); ++i)
        if (Building* b = BuildingManager::GetActive(i))
            if (!b->IsDead())
                AIManager::TallyBuilding(b);
}

// The thread's CPU time in ms: the percentiles of a shared machine's wall
// clock say more about its other load than about this code.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

void ReportP99(benchmark::State& state, std::vector<double>& ms)
{
    std::sort(ms.begin(), ms.end());
    if (!ms.empty())
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_AIStep(benchmark::State& state)
{
    if (!PrepareAIBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    TallyTurn();
    std::vector<double> ms;
    for (auto _ : state) {
        gGameClock.Tick(gGameClock.GetGameTime() + 251, 251);
        const double start = CpuMs();
        AIManager::Update(gGameClock.GetGameTime());
        ms.push_back(CpuMs() - start);
    }
    ReportP99(state, ms);
    state.counters["units"] = static_cast<double>(UnitManager::GetUnitCount());
}
BENCHMARK(BM_AIStep)->Iterations(800);

void BM_TallyTurn(benchmark::State& state)
{
    if (!PrepareAIBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const double start = CpuMs();
        TallyTurn();
        ms.push_back(CpuMs() - start);
    }
    ReportP99(state, ms);
}
BENCHMARK(BM_TallyTurn)->Iterations(400);

}  // namespace
