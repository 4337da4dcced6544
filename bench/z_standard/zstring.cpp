// Z_String hot paths: comparison under both case modes, formatting, and
// re-assignment into a reused string.
#include "z_standard/Z_Memory.h"
#include "z_standard/Z_String.h"

#include <benchmark/benchmark.h>

namespace {

// The strings differ only in letter case, so a compare that ignores case must read them to the
// end. No mode is set here, so the result depends on the one already in force.
void BM_CompareNoCase(benchmark::State& state) {
    Z_String a("Data\\Models\\Units\\Dragon_Swordsman_Idle.mdl");
    Z_String b("data\\models\\units\\dragon_swordsman_idle.MDL");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.Compare(b));
    }
}
BENCHMARK(BM_CompareNoCase);

void BM_CompareCaseSensitive(benchmark::State& state) {
    // The mode is static and so shared between strings; the old value is kept and put back after
    // the loop so that later benchmarks are unaffected.
    int32_t previous = Z_String::SetCaseSensitive(1);
    Z_String a("Data\\Models\\Units\\Dragon_Swordsman_Idle.mdl");
    // Only the last character differs, which makes the compare walk the whole common prefix.
    Z_String b("Data\\Models\\Units\\Dragon_Swordsman_Idle.mdx");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.Compare(b));
    }
    Z_String::SetCaseSensitive(previous);
}
BENCHMARK(BM_CompareCaseSensitive);

void BM_IsEqualDifferentLengths(benchmark::State& state) {
    Z_String a("Data\\Models\\Units\\Dragon_Swordsman_Idle.mdl");
    // One character longer with an identical prefix, so only the length or the end tells them
    // apart.
    Z_String b("Data\\Models\\Units\\Dragon_Swordsman_Idle.mdl2");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.IsEqual(b));
    }
}
BENCHMARK(BM_IsEqualDifferentLengths);

void BM_FormatMixed(benchmark::State& state) {
    Z_String out;
    Z_String name("Swordsman");
    for (auto _ : state) {
        out.Format("Unit %s #%d at (%.2f, %.2f) hp %u%%", name, 42, 123.456, -7.5, 87u);
        benchmark::DoNotOptimize(out.GetWide());
    }
}
BENCHMARK(BM_FormatMixed);

void BM_FormatInteger(benchmark::State& state) {
    Z_String out;
    int32_t i = 0;
    for (auto _ : state) {
        // The changing value gives new text each pass, growing from one digit upwards.
        out.Format("%d", i++);
        benchmark::DoNotOptimize(out.GetWide());
    }
}
BENCHMARK(BM_FormatInteger);

void BM_FormatReusedStringAllocations(benchmark::State& state) {
    Z_String out;
    // Reserved before the count is read, so this allocation is excluded; the 15 characters of
    // "Player 3: Lotus" fit well within 128.
    out.Reserve(128);
    uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        out.Format("Player %d: %s", 3, "Lotus");
        benchmark::DoNotOptimize(out.GetWide());
    }
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
}
BENCHMARK(BM_FormatReusedStringAllocations);

void BM_NarrowCopy(benchmark::State& state) {
    Z_String s("Levels\\Skirmish\\Valley of the Winds.lvl");
    for (auto _ : state) {
        // Swapping V for itself keeps the text the same, so each pass converts equal input instead
        // of returning an earlier copy.
        s.Replace(u'V', u'V');  // marks the copy stale
        benchmark::DoNotOptimize(s.GetNarrow());
    }
}
BENCHMARK(BM_NarrowCopy);

}  // namespace
