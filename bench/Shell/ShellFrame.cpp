// Per-frame work of the shell: the interpolated game time and the adaptive
// effects detail.
#include <benchmark/benchmark.h>

#include "Game/GameClock.h"
#include "Game/GameOptions.h"

static void BM_GameClockGetTime(benchmark::State& state)
{
    GameClock clock;
    clock.Start(0, 100);
    uint32_t now = 0;
    for (int i = 1; i <= 10; ++i)
        clock.Tick(now += 100, 100);
    uint32_t t = 0;
    for (auto _ : state) {
        // Each time depends on the last and stays at most 63 past now, within the 100 of a turn:
        // from 1000 it cycles through 1040, 1016, 1056, 1032, 1008, 1048, 1024 and back.
        t = now + (t & 63);
        benchmark::DoNotOptimize(clock.GetTime(t));
    }
}
BENCHMARK(BM_GameClockGetTime);

static void BM_GameClockTick(benchmark::State& state)
{
    GameClock clock;
    clock.Start(0, 100);
    uint32_t now = 0;
    for (auto _ : state)
        clock.Tick(now += 100, 100);
    benchmark::DoNotOptimize(clock.GetGameTime());
}
BENCHMARK(BM_GameClockTick);

static void BM_UpdateAdaptiveDetail(benchmark::State& state)
{
    GameOptions options;
    float rate = 30.0f;
    for (auto _ : state) {
        options.UpdateAdaptiveDetail(rate);
        // The rate climbs by 0.5 up to 40.5, since 40.0 is not above the limit, then drops to 10,
        // so low and high rates both get timed.
        rate = rate > 40.0f ? 10.0f : rate + 0.5f;
    }
    benchmark::DoNotOptimize(options.GetAdaptivePercent());
}
BENCHMARK(BM_UpdateAdaptiveDetail);
