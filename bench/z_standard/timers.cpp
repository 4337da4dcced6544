// Clock reads and bit-array operations, both on per-frame and per-packet paths.
#include "z_standard/Z_BitArray.h"
#include "z_standard/Z_Timer.h"

#include <benchmark/benchmark.h>

// Times clock reads, a rate counter update and mixed bit-array operations. Objects are built
// before the timed loops, so only the calls are measured, and results pass through DoNotOptimize
// so the compiler cannot drop them.
static void BM_TimerGetTime(benchmark::State& state)
{
    Z_Timer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(timer.GetTime());
}
BENCHMARK(BM_TimerGetTime);

static void BM_GetTickCount(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Z_GetTickCount());
}
BENCHMARK(BM_GetTickCount);

static void BM_RateCounterUpdate(benchmark::State& state)
{
    Z_RateCounter counter(1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(counter.Update(1.0f));
}
BENCHMARK(BM_RateCounterUpdate);

static void BM_BitArraySetClearTest(benchmark::State& state)
{
    Z_BitArray bits;
    bits.Create(4096);
    uint32_t i = 0;
    for (auto _ : state)
    {
        // Masking with 4095 keeps indexes inside the 4096 bits; i = 1000 sets 1000, tests 2904 and
        // clears 712.
        bits.Set(i & 4095u);
        benchmark::DoNotOptimize(bits.IsSet((i * 7u) & 4095u));
        bits.Clear((i * 13u) & 4095u);
        ++i;
    }
}
BENCHMARK(BM_BitArraySetClearTest);
