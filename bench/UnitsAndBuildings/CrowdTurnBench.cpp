// The units' share of a game turn (pathing groups, then every unit's model
// step, combat pre-steps and order step) in crowds on the eight-player
// level "Center Ring":
//
// - BM_CrowdedMoveTurn/N: N units, an eighth at each of the eight starts,
//   every player's units sent to one point (20 from its start toward the
//   centre) every 400 turns, so that crowds pile up there; the players are
//   allies.
// - BM_BattleTurn: 2,000 units of eight enemy players, in pairs of armies
//   standing in contact around the plain; acquisition, calls for help,
//   melee rings and shooting run every turn (no blow is struck, so about
//   half the units stay engaged).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/PlayerSelections.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "LevelBenchSetup.h"
#include "Models/ModelSystem.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Fixed.h"

namespace {

constexpr uint32_t kPlayers = 8;
constexpr uint32_t kResendTurns = 400;
constexpr uint32_t kMeasuredTurns = 1600;

std::string ReadLevelSource()
{
    std::ifstream in(OT_SOURCE_DIR "/Data/levels/Center Ring (8).txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's own data and models: kind 7 walks, kind 10 fights with a
// sword and kind 11 shoots with a bow.
bool PrepareCrowdBench()
{
    if (!GameModels::Start(Z_String(OT_GAME_DIR "/Models")) ||
        !gDatLoader.Load(Z_String(OT_GAME_DIR "/Orvane Tessel.Dat")))
        return false;
    Z_InitTrigTables();
    if (!OrderManager::Init() || !UnitManager::Init())
        return false;
    if (!StartBenchLevel(ReadLevelSource().c_str()))
        return false;
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    PlayerManager::CreatePlayers();
    return true;
}

void ReleaseCrowdBench()
{
    PlayerSelections::Reset();
    PathingGroupManager::Free();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    PlayerManager::DestroyPlayers();
    FreeProximityIndices();
    FreePathPools();
    DestroyPathGenerators();
    gLevel.Clear();
    GameModels::Shutdown();
}

// Every player allied with every other (ally), or none with any.
void SetAlliances(bool ally)
{
    for (uint32_t a = 0; a < kPlayers; ++a)
        if (Player* p = PlayerManager::GetPlayer(static_cast<int32_t>(a)))
            for (uint32_t b = 0; b < kPlayers; ++b)
                if (a != b) {
                    if (ally)
                        p->SetAlly(static_cast<int32_t>(b));
                    else
                        p->ClearAlly(static_cast<int32_t>(b)), p->ClearTruce(static_cast<int32_t>(b));
                }
}

// The eight starts of the level.
const float kStarts[kPlayers][2] = {{160, 24},  {256, 64}, {296, 160}, {256, 256},
                                    {160, 296}, {64, 256}, {24, 160},  {64, 64}};

// n units of the kind for the player in a block of rows of 10, two apart,
// around the centre.
bool PlaceBlock(std::vector<Unit*>& units, int32_t kind, int32_t player, float cx, float cy, uint32_t n)
{
    const uint32_t rows = (n + 9) / 10;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = cx - 9.0f + 2.0f * static_cast<float>(i % 10);
        const float y = cy - static_cast<float>(rows) + 2.0f * static_cast<float>(i / 10);
        Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 0.0f), 0.0f);
        if (u == nullptr)
            return false;
        units.push_back(u);
    }
    return true;
}

// Each player's units, a selection's worth at a time, sent to its point:
// 20 from its start toward the centre of the map.
void SendPlayers(const std::vector<Unit*>& units)
{
    for (uint32_t p = 0; p < kPlayers; ++p) {
        const float dx = 160.0f - kStarts[p][0], dy = 160.0f - kStarts[p][1];
        const float d = std::sqrt(dx * dx + dy * dy);
        const float x = kStarts[p][0] + 20.0f * dx / d, y = kStarts[p][1] + 20.0f * dy / d;
        std::vector<Unit*> own;
        for (Unit* u : units)
            if (u->m_Owner == static_cast<int32_t>(p) && !u->IsDead())
                own.push_back(u);
        for (size_t at = 0; at < own.size(); at += SELECTION_CAPACITY) {
            PlayerSelections::ClearPlayerSelection(static_cast<int32_t>(p));
            for (size_t i = at; i < own.size() && i < at + SELECTION_CAPACITY; ++i)
                PlayerSelections::AddToPlayerSelection(static_cast<int32_t>(p), own[i]);
            OrderUnitsToMove(static_cast<int32_t>(p), x, y, 0, 1, 0);
        }
    }
}

void BM_CrowdedMoveTurn(benchmark::State& state)
{
    if (!PrepareCrowdBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    SetAlliances(true);
    const uint32_t perPlayer = static_cast<uint32_t>(state.range(0)) / kPlayers;
    std::vector<Unit*> units;
    for (uint32_t p = 0; p < kPlayers; ++p)
        if (!PlaceBlock(units, 7, static_cast<int32_t>(p), kStarts[p][0], kStarts[p][1], perPlayer)) {
            state.SkipWithError("pool full");
            ReleaseCrowdBench();
            return;
        }
    SendPlayers(units);
    uint32_t now = 0, turns = 0;
    for (auto _ : state) {
        now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(now);
        if (++turns % kResendTurns == 0) {
            state.PauseTiming();
            SendPlayers(units);
            state.ResumeTiming();
        }
    }
    uint32_t moving = 0;
    for (const Unit* u : units)
        moving += u->GetCurrentOrderKind() == ORDER_MOVE ? 1 : 0;
    state.counters["moving"] = static_cast<double>(moving);
    ReleaseCrowdBench();
}

void BM_BattleTurn(benchmark::State& state)
{
    if (!PrepareCrowdBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    SetAlliances(false);
    // Four pairs of armies, 250 a player (swordsmen in front, archers
    // behind), two units apart across their front line.
    std::vector<Unit*> units;
    const float fields[4][2] = {{110, 40}, {250, 40}, {110, 285}, {250, 285}};
    bool placed = true;
    for (uint32_t f = 0; f < 4 && placed; ++f) {
        const float x = fields[f][0], y = fields[f][1];
        const int32_t a = static_cast<int32_t>(2 * f), b = static_cast<int32_t>(2 * f + 1);
        placed = PlaceBlock(units, 10, a, x, y - 7.0f, 150) && PlaceBlock(units, 11, a, x, y - 25.0f, 100) &&
                 PlaceBlock(units, 10, b, x, y + 7.0f, 150) && PlaceBlock(units, 11, b, x, y + 25.0f, 100);
    }
    if (!placed) {
        state.SkipWithError("pool full");
        ReleaseCrowdBench();
        return;
    }
    uint32_t now = 0;
    // The armies close and engage before the measurement.
    for (uint32_t i = 0; i < 100; ++i) {
        now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(now);
    }
    for (auto _ : state) {
        now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(now);
    }
    uint32_t engaged = 0;
    for (Unit* u : units)
        engaged += u->IsEngaged() ? 1 : 0;
    state.counters["engaged"] = static_cast<double>(engaged);
    ReleaseCrowdBench();
}

}  // namespace

BENCHMARK(BM_CrowdedMoveTurn)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kMeasuredTurns);
BENCHMARK(BM_BattleTurn)->Unit(benchmark::kMillisecond)->Iterations(600);
