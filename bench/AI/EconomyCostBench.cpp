// The economy planner's entry costs over a deep tech tree in which every
// building needs the two before it (so the plain recursion visits the bottom
// of the tree a Fibonacci number of times): remembered within a step, and
// recomputed on every query as a reference. Counter "buildings": the depth.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "AI/EconomyManager.h"
#include "Data/DatLoader.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"

namespace {

// Buildings 1..depth: kind k needs k - 1 and k - 2 and costs k rice; kind
// k trains unit k - 1 into unit k, so unit `depth` comes out of the whole
// chain. Entry k is the plain entry of unit k.
bool LoadDeepTree(int32_t depth)
{
    std::string buildings = "default C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 "
                            "C50=-1 C70=-1 C76=-1 C84=-1 C86=-1\n";
    std::string tree = "default C1=-1 C2=-1 C3=-1 C4=-1\n";
    std::string kinds = "default C1=-1 C2=-1 C3=-1 C4=-1\n", entries = "default C1=-1 C2=-1\n";
    for (int32_t k = 1; k <= depth; ++k) {
        const std::string n = std::to_string(k), before = std::to_string(k - 1);
        buildings += "row " + n + " C25=" + n + " C26=1 C29=" + before + " C30=" + n + "\n";
        tree += "row " + n + " C1=" + before + (k > 1 ? " C2=" + std::to_string(k - 2) : "") + "\n";
        kinds += "row " + n + " C1=" + n + "\n";
        entries += "row " + n + " C1=" + n + "\n";
    }
    const std::map<std::string, std::string> sources = {{"Data_Buildings", buildings},
                                                        {"Data_BuildingTechTree", tree},
                                                        {"Data_UnitToUnitAndBattleGear", kinds},
                                                        {"Data_UnitAndBattleGear", entries}};
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error))
        return false;
    gDatLoader.Free();
    return gDatLoader.LoadMemory(image.data(), image.size()) == 1;
}

void EntryCost(benchmark::State& state, int32_t memo)
{
    const int32_t depth = static_cast<int32_t>(state.range(0));
    if (!LoadDeepTree(depth)) {
        state.SkipWithError("the game data did not compile");
        return;
    }
    EconomyManager planner;
    planner.Init(0, nullptr);
    planner.SetCostMemo(memo);
    int32_t total = 0;
    for (auto _ : state) {
        planner.ForgetCosts();  // a new step
        total += planner.ComputeEntryCost(depth).Total();
        benchmark::DoNotOptimize(total);
    }
    state.counters["buildings"] = depth;
}

void BM_EntryCostRemembered(benchmark::State& state)
{
    EntryCost(state, 1);
}
void BM_EntryCostRecomputed(benchmark::State& state)
{
    EntryCost(state, 0);
}

}  // namespace

BENCHMARK(BM_EntryCostRemembered)->Arg(12)->Arg(20)->Arg(60);
BENCHMARK(BM_EntryCostRecomputed)->Arg(12)->Arg(20);
