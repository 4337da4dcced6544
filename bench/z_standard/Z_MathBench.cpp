// Random draws, 16.16 arithmetic, the trig table and the own transcendental
// functions.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "z_standard/Z_Fixed.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

// The 1024 draws per pass make the loop's own cost small beside them. Their sum is handed to
// DoNotOptimize so that the compiler cannot drop the draws.
void BM_RandomNext(benchmark::State& state)
{
    Z_Random r;
    r.Seed(1);
    uint32_t acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            acc += r.Next();
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RandomNext);

void BM_RandomNextRange(benchmark::State& state)
{
    Z_Random r;
    r.Seed(1);
    int32_t acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            acc += r.NextRange(-100, 100);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RandomNextRange);

void BM_RandomNextFloat(benchmark::State& state)
{
    Z_Random r;
    r.Seed(1);
    float acc = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i)
            acc += r.NextFloat(-1.0f, 1.0f);
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RandomNextFloat);

void BM_FixedMul(benchmark::State& state)
{
    // In 16.16 these are 1.5 and 1 + 1/65536, a factor so near to one that the value changes
    // slowly.
    int32_t a = 98304;
    int32_t b = 65537;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            benchmark::DoNotOptimize(a);
            // Each result is the next operand, so the calls cannot overlap and the figure is their
            // latency. Setting the low bit keeps the value from ever becoming zero.
            a = Z_FixedMul(a, b) | 1;
        }
    }
    benchmark::DoNotOptimize(a);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FixedMul);

void BM_FixedDiv(benchmark::State& state)
{
    int32_t a = 98304;
    int32_t b = 65537;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            benchmark::DoNotOptimize(a);
            // Dividing 98304 by b takes off about 1.5, and adding 1 makes up for part of it, so
            // the value drifts slowly.
            a = Z_FixedDiv(a, b) + 1;
        }
    }
    benchmark::DoNotOptimize(a);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_FixedDiv);

void BM_SinCosTenths(benchmark::State& state)
{
    // The tables must be filled before the first look-up.
    Z_InitTrigTables();
    float acc = 0;
    int32_t a = -7919;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            // Starts negative and turns positive at the 215th step (-7919 + 215 * 37 = 36), so
            // both signs are covered.
            a += 37;
            acc += Z_SinTenths(a) + Z_CosTenths(a);
        }
    }
    benchmark::DoNotOptimize(acc);
    // Two look-ups per inner step, hence 2048.
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SinCosTenths);

// Sweeps f over lo to hi in 4096 steps and starts again. For -10 to 10 a step is 20 / 4096, about
// 0.0049.
void BM_Unary(benchmark::State& state, double (*f)(double), double lo, double hi)
{
    double x = lo;
    double step = (hi - lo) / 4096.0;
    double acc = 0;
    for (auto _ : state) {
        acc += f(x);
        x += step;
        // Tested before the next call, so f never gets an argument above hi. Z_Asin and Z_Acos
        // rely on this to stay within -1 to 1.
        if (x > hi)
            x = lo;
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Unary, Z_Sin, Z_Sin, -10.0, 10.0);
// Steps here are about 2.4e18, so nearly all arguments are huge and argument reduction is what
// gets measured.
BENCHMARK_CAPTURE(BM_Unary, Z_Sin_large, Z_Sin, 1e7, 1e22);
BENCHMARK_CAPTURE(BM_Unary, Z_Cos, Z_Cos, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_Unary, Z_Tan, Z_Tan, -10.0, 10.0);
BENCHMARK_CAPTURE(BM_Unary, Z_Asin, Z_Asin, -1.0, 1.0);
BENCHMARK_CAPTURE(BM_Unary, Z_Acos, Z_Acos, -1.0, 1.0);
BENCHMARK_CAPTURE(BM_Unary, Z_Atan, Z_Atan, -10.0, 10.0);
// Stays inside the range of double, where exp overflows a little above 709.
BENCHMARK_CAPTURE(BM_Unary, Z_Exp, Z_Exp, -700.0, 700.0);
BENCHMARK_CAPTURE(BM_Unary, Z_Log, Z_Log, 1e-3, 1e3);

void BM_Atan2(benchmark::State& state)
{
    // With y fixed at 0.7, x runs through both signs and so covers the quadrants above the axis.
    double x = -3.0;
    double acc = 0;
    for (auto _ : state) {
        acc += Z_Atan2(0.7, x);
        x += 0.001;
        if (x > 3.0)
            x = -3.0;
    }
    benchmark::DoNotOptimize(acc);
}
BENCHMARK(BM_Atan2);

void BM_Pow(benchmark::State& state)
{
    double x = 0.01;
    double acc = 0;
    for (auto _ : state) {
        // The exponent is not a whole number, so repeated multiplication cannot give the result,
        // and the base stays positive.
        acc += Z_Pow(x, 2.37);
        x += 0.01;
        if (x > 100.0)
            x = 0.01;
    }
    benchmark::DoNotOptimize(acc);
}
BENCHMARK(BM_Pow);

} // namespace
