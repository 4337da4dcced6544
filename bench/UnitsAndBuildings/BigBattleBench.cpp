// Big battles through the whole game turn of the headless harness (the same
// lockstep, executors and game turn that otheadless runs), on the
// eight-player level "Center Ring":
//
// - BM_CrowdBattle/N: N swordsmen (kind 10) in two crowds of N/2, one a
//   player, ten apart across the southern plain, are made enemies and sent
//   at each other; they meet and fight. Reports per game turn over the first
//   400 turns: the median and the 99th percentile in milliseconds, and the
//   growth of the median from the size half as big ("growth_per_doubling",
//   from the second size on); the same of the thread's processor time
//   ("median_cpu_ms", "p99_cpu_ms", "growth_per_doubling_cpu"), which other
//   programs running on the machine do not stretch. The starting units of the two players count
//   in N (the unit pool holds 2,000).
// - BM_CrowdMove/2000: the same crowds in their truce, each sent through
//   the other to where the other stood; they walk, pass and settle.
// - BM_EightPlayerTownArmies: eight computer players from a starting town
//   (seed 1), each given an army of 30 swordsmen at its start: the first
//   1,000 game turns, reported as multiples of real time
//   ("times_real_time": game time over wall time). As on one machine, the
//   turns are not checked (no sync checksums).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Game/TurnClock.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"

namespace {

constexpr uint32_t kBattleTurns = 400;
constexpr uint32_t kCrowdColumns = 40;
constexpr float kCrowdSpacing = 1.5f;
constexpr float kCrowdTop = 276.0f;

std::map<int64_t, double> sBattleMedians, sBattleCpuMedians;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double Percentile(std::vector<double>& v, uint32_t percent)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (v.size() * percent) / 100)];
}

HeadlessRecord WorldAction(uint32_t turn, const char* action, std::vector<float> values)
{
    HeadlessRecord r;
    r.gameTurn = turn;
    r.line = 0;
    r.action = action;
    r.values = std::move(values);
    return r;
}

uint32_t CountPlayerUnits(int32_t player)
{
    uint32_t n = 0, cursor = 0;
    for (Unit* u = UnitManager::FirstPlayerUnit(player, &cursor); u != nullptr;
         u = UnitManager::NextPlayerUnit(player, &cursor))
        n += u->IsDead() ? 0u : 1u;
    return n;
}

// Starts the two-player game on the level with no computer player, and
// after its first turn fills each player's crowd up to `perCrowd` units:
// player 0's crowd ends five west of the middle of the southern plain,
// player 1's starts five east of it. The records then make the players
// enemies and send each crowd to fight its way to where the other stood
// (fight), or leave them in their truce and send each crowd there.
bool StartCrowds(HeadlessGame& game, uint32_t perCrowd, bool fight)
{
    HeadlessOptions o;
    o.seed = 1;
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
    o.players = 2;
    o.computerSlots = 1u << 7;  // a slot the level does not play: nobody
    o.keepTruce = true;         // the records decide who fights
    o.horseSetting = 0;         // no wild horses: the crowds fill the unit pool
    const uint32_t rows = (perCrowd + kCrowdColumns - 1) / kCrowdColumns;
    const float width = kCrowdSpacing * static_cast<float>(kCrowdColumns - 1);
    const float west = 155.0f - width, east = 165.0f;
    const float middleY = kCrowdTop + kCrowdSpacing * static_cast<float>(rows - 1) * 0.5f;
    std::vector<HeadlessRecord> records;
    if (fight) {
        records.push_back(WorldAction(2, "fight", {0.0f, 1.0f}));
        records.push_back(WorldAction(2, "order_attack_move", {0.0f, east + width * 0.5f, middleY}));
        records.push_back(WorldAction(2, "order_attack_move", {1.0f, west + width * 0.5f, middleY}));
    } else {
        records.push_back(WorldAction(2, "order_move", {0.0f, east + width * 0.5f, middleY}));
        records.push_back(WorldAction(2, "order_move", {1.0f, west + width * 0.5f, middleY}));
    }
    std::string error;
    if (!game.Start(o, records, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    HeadlessTurnReport report;
    if (!game.RunTurn(&report))
        return false;
    for (int32_t player = 0; player < 2; ++player) {
        const uint32_t have = CountPlayerUnits(player);
        const float x0 = player == 0 ? west : east;
        for (uint32_t i = have; i < perCrowd; ++i)
            if (UnitManager::CreateUnit(10, player,
                                        Z_Vector(x0 + kCrowdSpacing * static_cast<float>(i % kCrowdColumns),
                                                 kCrowdTop + kCrowdSpacing * static_cast<float>(i / kCrowdColumns),
                                                 0.0f),
                                        0.0f) == nullptr)
                return false;
    }
    return true;
}

// Runs the game turns one benchmark iteration each, and reports their
// median and 99th percentile, of wall time and of the thread's processor
// time (`times` and `cpuTimes`, sorted).
void TimeTurns(benchmark::State& state, HeadlessGame& game, std::vector<double>* times, std::vector<double>* cpuTimes)
{
    HeadlessTurnReport report;
    for (auto _ : state) {
        const double cpuStart = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool ran = game.RunTurn(&report);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        cpuTimes->push_back(ThreadCpuMs() - cpuStart);
        state.SetIterationTime(took.count());
        times->push_back(took.count() * 1000.0);
        if (!ran) {
            state.SkipWithError("the game stopped");
            break;
        }
    }
    if (times->empty())
        return;
    state.counters["median_ms"] = Percentile(*times, 50);
    state.counters["p99_ms"] = Percentile(*times, 99);
    state.counters["median_cpu_ms"] = Percentile(*cpuTimes, 50);
    state.counters["p99_cpu_ms"] = Percentile(*cpuTimes, 99);
}

void BM_CrowdBattle(benchmark::State& state)
{
    const int64_t n = state.range(0);
    HeadlessGame game;
    if (!StartCrowds(game, static_cast<uint32_t>(n / 2), true)) {
        state.SkipWithError("the crowds did not start");
        return;
    }
    std::vector<double> times, cpuTimes;
    TimeTurns(state, game, &times, &cpuTimes);
    if (!times.empty()) {
        const auto growth = [n](std::map<int64_t, double>& medians, double median) {
            medians[n] = median;
            const auto half = medians.find(n / 2);
            return half != medians.end() && half->second > 0.0 ? median / half->second : 0.0;
        };
        const double wall = growth(sBattleMedians, Percentile(times, 50));
        const double cpu = growth(sBattleCpuMedians, Percentile(cpuTimes, 50));
        if (wall > 0.0)
            state.counters["growth_per_doubling"] = wall;
        if (cpu > 0.0)
            state.counters["growth_per_doubling_cpu"] = cpu;
    }
    state.counters["alive"] = static_cast<double>(CountPlayerUnits(0) + CountPlayerUnits(1));
    game.Stop();
}

void BM_CrowdMove(benchmark::State& state)
{
    HeadlessGame game;
    if (!StartCrowds(game, static_cast<uint32_t>(state.range(0) / 2), false)) {
        state.SkipWithError("the crowds did not start");
        return;
    }
    std::vector<double> times, cpuTimes;
    TimeTurns(state, game, &times, &cpuTimes);
    uint32_t moving = 0, cursor = 0;
    for (Unit* u = UnitManager::NextUnit(&cursor); u != nullptr; u = UnitManager::NextUnit(&cursor))
        moving += u->GetCurrentOrderKind() == ORDER_MOVE ? 1u : 0u;
    state.counters["still_moving"] = static_cast<double>(moving);
    game.Stop();
}

void BM_EightPlayerTownArmies(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessOptions o;
        o.seed = 1;
        o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
        o.levelPath = OT_GAME_DIR "/Levels/Center Ring (8).kdk";
        o.players = 8;
        o.computerSlots = 0xFFu;
        o.startMode = 1;
        o.keepTruce = true;
        o.checksums = false;  // the pace of the game on one machine: no turn is checked
        std::vector<HeadlessRecord> records;
        for (int32_t p = 0; p < 8; ++p)
            records.push_back(WorldAction(1, "ai_mission_army", {static_cast<float>(p), 10.0f, 30.0f}));
        HeadlessGame game;
        std::string error;
        if (!game.Start(o, records, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            state.SkipWithError("the game did not start");
            return;
        }
        state.ResumeTiming();
        HeadlessTurnReport report;
        const auto start = std::chrono::steady_clock::now();
        uint32_t turns = 0;
        double gameMs = 0.0;
        for (; turns < 1000; ++turns) {
            if (!game.RunTurn(&report))
                break;
            gameMs += static_cast<double>(GameTurnClock().GetTurnLength());
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        state.counters["turns"] = static_cast<double>(turns);
        state.counters["times_real_time"] = took.count() > 0.0 ? gameMs / 1000.0 / took.count() : 0.0;
        state.counters["ms_per_turn"] = turns > 0 ? took.count() * 1000.0 / turns : 0.0;
        game.Stop();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_CrowdBattle)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBattleTurns);
BENCHMARK(BM_CrowdMove)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kBattleTurns);
BENCHMARK(BM_EightPlayerTownArmies)->Unit(benchmark::kMillisecond)->Iterations(1);
