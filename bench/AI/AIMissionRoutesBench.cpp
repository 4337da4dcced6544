// The war parties' route and position finders on a 256 x 256-cell level of
// hills and a long ridge, with the fog of war as the enemy sees it (two
// watchers and a few of the enemy's buildings), using the game's own data.
// Each benchmark runs one finder from start points spread over the map and
// reports the largest and the 99th-percentile thread CPU time in ms (target:
// at most 2 ms each). The "AllSeen" runs switch the fog off: every cell is
// seen, so every ray walks to the map's edge and ends in a free-spot search
// (the finders' worst case).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "AI/AI.h"
#include "AI/AIManager.h"
#include "AI/AIMissionRoutes.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Data/DatLoader.h"
#include "Models/ModelSystem.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/FogOfWar.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"

namespace {

// Times the finders of AIMissionRoutes on one game world that all the benchmarks share. Each
// benchmark hands RunFinder a lambda around its finder; RunFinder gets the world from
// PrepareRoutesBench, sets the fog from the benchmark's argument and takes the CPU time of each
// lambda call. The level, players, units and fog live in the game's globals and are set up at most
// once per process, so whatever a finder changes there stays for the benchmarks that follow.
constexpr int32_t kSoldier = 10;

const char kRoutesLevel[] = R"(name "Route bench"
size 256 256
header 4 1
ground 0 -1
height flat 2
height hill 120 120 60 14
height hill 380 140 50 10
height hill 160 380 70 16
height hill 400 400 40 8
height wall 60 250 300 250 6 9 gap 200 250 12
height noise 7 1.5 40
pathing 0 1.4 block
player 0 0 0 1
player 1 0 1 1
)";

// PrepareRoutesBench fills both and returns true only when neither is null, so RunFinder uses them
// without a check of its own.
AI* gRouteBenchAI = nullptr;
Unit* gRouteBenchLeader = nullptr;

bool PrepareRoutesBench()
{
    // -1 means not tried yet, 0 failed, 1 ready.
    static int ready = -1;
    if (ready >= 0)
        return ready == 1;
    // Set before the first step that can fail: every early return then leaves 0 behind, and later
    // benchmarks are skipped instead of building again over half-filled globals.
    ready = 0;
    if (!GameModels::Start(Z_String(OT_GAME_DIR "/Models")) ||
        !gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")))
        return false;
    Z_InitTrigTables();
    std::string error;
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(kRoutesLevel, gLevel, &error))
        return false;
    // The proximity indices and the path pools are sized from the terrain, so the level has to be
    // built first.
    const Terrain* t = gLevel.GetTerrain();
    const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
    InitProximityIndices(w, h);
    CreatePathGenerators(gLevel);
    InitPathPools(w, h);
    PathingGroupManager::Init();
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    PlayerManager::CreatePlayers();
    if (!OrderManager::Init() || !UnitManager::Init() || !BuildingManager::Init())
        return false;
    const float starts[2][2] = {{60, 60}, {440, 440}};
    for (int32_t p = 0; p < 2; ++p) {
        Player* player = PlayerManager::GetPlayer(p);
        player->m_StartPosition = Z_Vector(starts[p][0], starts[p][1], 0);
        player->m_InGame = 1;
        player->m_Computer = 1;
    }
    // The leader belongs to player 0 and stands at its start; the watchers and buildings below
    // belong to player 1, which becomes the AI's enemy at the end.
    gRouteBenchLeader = UnitManager::CreateUnit(kSoldier, 0, Z_Vector(60, 60, 0), 0.0f);
    const float watchers[3][2] = {{440, 440}, {300, 300}, {250, 120}};
    for (const auto& at : watchers)
        if (Unit* u = UnitManager::CreateUnit(kSoldier, 1, Z_Vector(at[0], at[1], 0), 0.0f)) {
            u->SetSightRadius(30.0f);
            u->SnapshotSightPosition();
        }
    for (int32_t k = 0; k < 6; ++k) {
        Building* b = BuildingManager::CreateBuilding(6, 1, -1, 1);
        if (b == nullptr)
            return false;
        BuildingManager::PlaceBuilding(b, Z_Vector(400.0f + 10.0f * static_cast<float>(k), 420.0f, 0.0f), 0.0f);
        // The percentage is passed shifted up by 16 bits: 100 becomes 6553600.
        b->SetHealthPct(100 << 16);
    }
    if (FogOfWar::Init(&gSightOffsetTable) != 1)
        return false;
    FogOfWar::SetEnabled(1);
    FogOfWar::MarkAllUnitSightDirty();
    for (int32_t i = 0; i < 10; ++i)
        FogOfWar::Update();
    AIPlayerProfileManager::LoadFolder(Z_String(OT_GAME_DIR "/AIProfiles"));
    AIManager::Init();
    gRouteBenchAI = AIManager::GetAI(0);
    if (gRouteBenchAI == nullptr || gRouteBenchLeader == nullptr)
        return false;
    gRouteBenchAI->SetEnemyPlayer(1);
    ready = 1;
    return true;
}

// The calling thread's CPU time, so time spent waiting for a processor does not count. Only
// differences between two calls are used; 2 s and 500000 ns read as 2000.5.
double RoutesCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// Start points over the map's western half, targets over its eastern half.
Z_Vector BenchStart(uint32_t i)
{
    // x runs from 20 to 219 and y from 20 to 479. The steps 37 and 53 share no factor with 200 and
    // 460, so neither coordinate repeats before its whole range is used. For i = 6, 222 % 200
    // gives x = 42 and 318 gives y = 338.
    return Z_Vector(20.0f + static_cast<float>((i * 37) % 200), 20.0f + static_cast<float>((i * 53) % 460), 0.0f);
}
Z_Vector BenchTarget(uint32_t i)
{
    // x runs from 280 to 479, so a target lies at least 61 east of its start. For i = 5, 205 % 200
    // gives x = 285 and 145 gives y = 165.
    return Z_Vector(280.0f + static_cast<float>((i * 41) % 200), 20.0f + static_cast<float>((i * 29) % 460), 0.0f);
}

template <class Run>
void RunFinder(benchmark::State& state, Run run)
{
    if (!PrepareRoutesBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    // Argument 0 keeps the fog on, 1 switches it off. It is set on every run because the switch is
    // global and still holds the previous run's value.
    FogOfWar::SetEnabled(state.range(0) == 0 ? 1 : 0);
    Z_Vector candidates[AI_ROUTE_CANDIDATES];
    std::vector<double> ms;
    uint32_t i = 0;
    for (auto _ : state) {
        // Built anew for each sample but before the clock is read, so the counters leave its
        // construction out; the benchmark's own time per iteration includes it.
        AIMissionRoutes routes(gRouteBenchAI, gRouteBenchLeader, candidates);
        const double start = RoutesCpuMs();
        run(routes, BenchStart(i), BenchTarget(i));
        ms.push_back(RoutesCpuMs() - start);
        ++i;
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        // With 200 samples the index is 198, the second largest; with 100 it is 99, the last one,
        // so p99_ms then equals max_ms.
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
    }
}

void BM_HiddenPointOnRay(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        benchmark::DoNotOptimize(r.FindHiddenPointOnRay(from, to - from, 1));
    });
}
// The fixed iteration count makes both fog settings run over the same start and target pairs,
// since i starts at 0 in each run.
BENCHMARK(BM_HiddenPointOnRay)->Iterations(200)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_AmbushPoint(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        benchmark::DoNotOptimize(r.FindAmbushPoint(from, to));
    });
}
BENCHMARK(BM_AmbushPoint)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_HighGroundPoint(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        benchmark::DoNotOptimize(r.FindHighGroundPoint(from, to));
    });
}
BENCHMARK(BM_HighGroundPoint)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_AssaultRoute(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        // Created inside the timed call, so the list's allocations count towards the route's cost.
        std::vector<Z_Vector> list;
        int32_t region = 0;
        r.BuildAssaultRoute(list, from, to, &region);
        benchmark::DoNotOptimize(list.data());
    });
}
BENCHMARK(BM_AssaultRoute)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_RaidApproachPoint(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        std::vector<Z_Vector> route;
        benchmark::DoNotOptimize(r.FindRaidApproachPoint(from, to, route));
    });
}
BENCHMARK(BM_RaidApproachPoint)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_HiddenPath(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        std::vector<Z_Vector> list;
        int32_t region = 0;
        r.BuildHiddenPath(list, from, to, &region);
        benchmark::DoNotOptimize(list.data());
    });
}
BENCHMARK(BM_HiddenPath)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_RingRoute(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        std::vector<Z_Vector> list;
        r.BuildRingRoute(from, to, list);
        benchmark::DoNotOptimize(list.data());
    });
}
BENCHMARK(BM_RingRoute)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_ExploreRoute(benchmark::State& state)
{
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        std::vector<Z_Vector> list;
        int32_t nearTarget = 0;
        r.BuildExploreRoute(from, to, list, &nearTarget);
        benchmark::DoNotOptimize(list.data());
    });
}
BENCHMARK(BM_ExploreRoute)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

void BM_GuardPosts(benchmark::State& state)
{
    // One sample is the sum of three finders and the region lookup, so its figure does not compare
    // directly with those of single finders.
    RunFinder(state, [](AIMissionRoutes& r, const Z_Vector& from, const Z_Vector& to) {
        benchmark::DoNotOptimize(r.FindGuardTarget(from, {}));
        benchmark::DoNotOptimize(r.FindDefencePost(AIMissionRoutes::RegionAt(from), to));
        benchmark::DoNotOptimize(r.FindBestMarker(from, to, {}));
    });
}
BENCHMARK(BM_GuardPosts)->Iterations(100)->ArgName("AllSeen")->Arg(0)->Arg(1);

}  // namespace
