/*
 * Measures the speed of packing, unpacking and checksumming one mebibyte of generated data. The
 * benchmarks build the same input from a fixed seed before their timed loop, so only the library
 * call is timed and the byte rates can be compared between runs. Rates count unpacked bytes, for
 * unpacking too.
 */
#include "z_standard/Z_Compress.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Text-like data: words from a small vocabulary with some random bytes.
std::vector<uint8_t> Sample(size_t n)
{
    static const char* words[] = {"unit ", "build ", "the ", "tower ", "archer ", "gold ", "wood ",
                                  "stone ", "attack ", "move ", "\r\n", "peasant ", "keep ", "wall "};
    std::mt19937 rng(7);
    std::vector<uint8_t> out;
    while (out.size() < n) {
        // About one draw in eight adds a random byte, which keeps the data from being made of
        // repeated words alone.
        if (rng() % 8 == 0) {
            out.push_back(static_cast<uint8_t>(rng()));
            continue;
        }
        // The 14 must match the number of words in the table.
        const std::string w = words[rng() % 14];
        out.insert(out.end(), w.begin(), w.end());
    }
    // The last word may run past n, so the surplus is cut off.
    out.resize(n);
    return out;
}

void BM_Explode(benchmark::State& state)
{
    const std::vector<uint8_t> data = Sample(1 << 20);
    std::vector<uint8_t> packed;
    // Packed once outside the loop, in the mode given by the benchmark's argument.
    Z_Implode(data.data(), data.size(), &packed, static_cast<int>(state.range(0)), 6);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        size_t written = 0;
        Z_Explode(packed.data(), packed.size(), out.data(), out.size(), &written);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    // Packed size over original size: 0.4 would mean 40 percent, so lower is better.
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_Explode)->Arg(Z_IMPLODE_BINARY)->Arg(Z_IMPLODE_ASCII);

void BM_Implode(benchmark::State& state)
{
    const std::vector<uint8_t> data = Sample(1 << 20);
    std::vector<uint8_t> packed;
    for (auto _ : state) {
        Z_Implode(data.data(), data.size(), &packed, Z_IMPLODE_BINARY, 6);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Implode);

void BM_Crc32(benchmark::State& state)
{
    const std::vector<uint8_t> data = Sample(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(Z_Crc32(data.data(), static_cast<uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32);

}  // namespace
