// Z_List hot paths: adding and removing on a warm pool (no allocation), and
// the key sort.
#include "z_standard/Z_List.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_AddTailRemoveHead(benchmark::State& state) {
    Z_List<void*> list;
    const int64_t n = state.range(0);
    // Filling and draining once leaves the pool holding enough nodes for n entries, so this growth
    // stays out of both the timing and the allocation count.
    for (int64_t i = 0; i < n; ++i) {
        list.AddTail(nullptr);
    }
    while (!list.IsEmpty()) {
        list.RemoveHead();
    }
    uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            list.AddTail(reinterpret_cast<void*>(i));
        }
        while (!list.IsEmpty()) {
            benchmark::DoNotOptimize(list.RemoveHead());
        }
    }
    // A total over the whole run, not per iteration; it stays 0 while the pool serves the adds.
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddTailRemoveHead)->Arg(16)->Arg(1024);

void BM_RemoveNodeMiddle(benchmark::State& state) {
    Z_List<void*> list;
    for (int i = 0; i < 256; ++i) {
        list.AddTail(nullptr);
    }
    uint64_t before = Z_GetAllocationCount();
    for (auto _ : state) {
        auto* node = list.GetHead()->Next()->Next();
        list.RemoveNode(node);
        // Restores the length to 256, otherwise repeated removals would leave no third node to
        // fetch.
        list.InsertBefore(nullptr, list.GetTail());
    }
    state.counters["allocs"] = static_cast<double>(Z_GetAllocationCount() - before);
}
BENCHMARK(BM_RemoveNodeMiddle);

void BM_SortByKey(benchmark::State& state) {
    Z_List<Z_KeyedItem> list;
    const int64_t n = state.range(0);
    uint32_t seed = 1;
    for (int64_t i = 0; i < n; ++i) {
        list.AddTail(Z_KeyedItem{nullptr, 0.0f});
    }
    for (auto _ : state) {
        // Sorting leaves the keys in order, so fresh ones are written before each sort, with the
        // clock stopped to keep that cost out.
        state.PauseTiming();
        for (auto* node = list.GetHead(); node != nullptr; node = node->Next()) {
            seed = seed * 1664525u + 1013904223u;
            // Dropping 8 bits leaves at most 24, which a float holds exactly. The first seed,
            // 1015568748, gives key 3967065.
            node->Data().m_Key = static_cast<float>(seed >> 8);
        }
        state.ResumeTiming();
        list.SortByKey();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortByKey)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
