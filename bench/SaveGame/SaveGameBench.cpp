// Saving and checking a whole game at the pools' limits: a skirmish on the
// test level with 2,000 units walking with orders and paths and 4,000 world
// objects. Targets: saved in at most 250 ms to at most 16 MB; the sections
// read and checked in at most 500 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "SaveGame/SavedGameFiles.h"
#include "Tools/Headless/HeadlessGame.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/Terrain.h"

namespace {

HeadlessOptions FullSkirmish()
{
    HeadlessOptions o;
    o.levelPath = OT_GAME_DIR "/Levels/Test Crossing (4).kdk";
    o.dataPath = OT_GAME_DIR "/Orvane Tessel.Dat";
    o.seed = 7;
    o.players = 4;
    o.computerSlots = 0xE;
    o.keepTruce = true;
    return o;
}

// The records that fill the pools: units of four players on a grid, each
// player's units sent across the map, world objects dropped between them.
std::vector<HeadlessRecord> FillRecords(float size)
{
    std::vector<HeadlessRecord> records;
    const float margin = size * 0.1f, span = size * 0.8f;
    for (uint32_t i = 0; i < 2000; ++i) {
        HeadlessRecord r{0, 0, {}, "create_unit", {}};
        r.values = {0.0f, static_cast<float>(i % 4), margin + span * static_cast<float>(i % 50) / 50.0f,
                    margin + span * static_cast<float>(i / 50) / 40.0f};
        records.push_back(r);
    }
    for (uint32_t i = 0; i < 4000; ++i) {
        HeadlessRecord r{0, 0, {}, "drop", {}};
        r.values = {56.0f, margin + span * static_cast<float>(i % 80) / 80.0f + 0.5f,
                    margin + span * static_cast<float>(i / 80) / 50.0f + 0.5f};
        records.push_back(r);
    }
    for (uint32_t p = 0; p < 4; ++p) {
        HeadlessRecord r{1, 0, {}, "order_move", {}};
        r.values = {static_cast<float>(p), margin + span * (p % 2 ? 0.9f : 0.1f),
                    margin + span * (p / 2 ? 0.9f : 0.1f)};
        records.push_back(r);
    }
    return records;
}

struct FullGame
{
    HeadlessGame game;
    bool ok = false;
    FullGame()
    {
        std::string error;
        float size = 128.0f;
        {
            HeadlessGame probe;
            if (probe.Start(FullSkirmish(), {}, &error) && gLevel.GetTerrain() != nullptr)
                size = static_cast<float>(gLevel.GetTerrain()->GetVerticesAcross() - 1);
            probe.Stop();
        }
        ok = game.Start(FullSkirmish(), FillRecords(size), &error);
        HeadlessTurnReport report;
        for (int t = 0; ok && t < 4; ++t)
            ok = game.RunTurn(&report);
    }
};

FullGame& Game()
{
    static FullGame g;
    return g;
}

void BM_SaveFullGame(benchmark::State& state)
{
    if (!Game().ok) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        SaveGameToBytes(bytes, nullptr);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["units"] = static_cast<double>(UnitManager::GetUnitCount());
    state.counters["world_objects"] = static_cast<double>(ObjectManager::GetActiveCount());
}
BENCHMARK(BM_SaveFullGame)->Unit(benchmark::kMillisecond);

// The same game saved as the game saves it: to a file (of this process).
void BM_SaveFullGameToFile(benchmark::State& state)
{
    if (!Game().ok) {
        state.SkipWithError("the game did not start");
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ot_savebench_" + std::to_string(getpid()) + ".ot1")).string();
    Z_String text;
    text.AssignUtf8(path.c_str());
    bool saved = false;
    for (auto _ : state)
        saved = SaveGameToPath(text) != 0;
    std::error_code ec;
    state.counters["saved"] = saved ? 1.0 : 0.0;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, ec));
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_SaveFullGameToFile)->Unit(benchmark::kMillisecond);

void BM_CheckFullGame(benchmark::State& state)
{
    if (!Game().ok) {
        state.SkipWithError("the game did not start");
        return;
    }
    std::vector<uint8_t> bytes;
    SaveGameToBytes(bytes, nullptr);
    bool accepted = false;
    const Z_String level(OT_GAME_DIR "/Levels/Test Crossing (4).kdk");
    for (auto _ : state)
        accepted = CheckSavedGameBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, &level);
    state.counters["accepted"] = accepted ? 1.0 : 0.0;
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_CheckFullGame)->Unit(benchmark::kMillisecond);

}  // namespace
