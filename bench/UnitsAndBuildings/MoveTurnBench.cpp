// The units' share of a game turn with 2,000 walkers moving in 40 groups of
// 50 across a 256 x 256-cell level: the pathing groups' step, then every
// unit's model step (root motion) and move step (planning, stopping spots,
// steering, walk or run). Each group walks back and forth between two points
// 300 apart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/PlayerSelections.h"
#include "UnitsAndBuildings/PlayerSelections.h"
#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "LevelBenchSetup.h"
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

namespace {

// Times the movement of a large army made of separately ordered groups. PrepareMoveBench writes a
// small walker model to disk, loads it with matching game data and starts the level;
// BM_MovingArmyTurn places the blocks, sends them off through SendGroups and times the turns.
// Unlike a fixture kept for the whole process, this one is built and released within each call.
// The units vector is ordered by group, and SendGroups relies on that to find a group's members.
constexpr uint32_t kGroups = 40, kGroupSize = 50;

const char* const kPlainLevel = R"(name "Plain"
size 256 256
height flat 5
height noise 5 0.3 24
texture grass
ground 0 0
pathing 0 10 block
pathing 2 10 block
pathing 3 10 block
)";

// A walker whose states 20 (run) and 28 (walk) carry root motion along +y.
std::string BenchWalkerModel()
{
    // Over a clip of length 1.0 the root moves 2 in Walk and 6 in Run, so a runner covers three
    // times the ground of a walker. Stand keeps the root in place.
    std::ostringstream s;
    s << "model benchwalker version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
         "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
         "clip Walk 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 2 0\n"
         "clip Run 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 6 0\n"
         "mesh benchwalker\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    // States are written in order, so S0 to S29 sit at the indices in their names. State 29 gets
    // the Walk clip as well as 28, and the rest apart from 20 stand still.
    for (int32_t i = 0; i < 30; ++i)
        s << "state S" << i << " loop\nentry clip " << (i == 28 || i == 29 ? "Walk" : i == 20 ? "Run" : "Stand")
          << "\n";
    return s.str();
}

bool PrepareMoveBench()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "ot_move_bench").string();
    // An existing folder is no error, so later calls reuse it.
    std::filesystem::create_directories(folder);
    ModelProject project;
    std::string error;
    // The order matters: the text must parse before its files can be written, and the files must
    // be on disk before GameModels starts on that folder.
    if (!ParseModelText(BenchWalkerModel(), project, error) || !WriteModelFiles(project, folder, error) ||
        !GameModels::Start(Z_String(folder.c_str())))
        return false;
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5 C37=1.5 "
                       "C42=3 C61=0.5 C62=1.25 C75=1 C76=1 C77=1 C78=1 C79=1 C80=1 C81=1 C82=0.6\n"},
        {"Data_Models", "row 1 C1=\"benchwalker.mdl\"\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
    };
    std::vector<uint8_t> image;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1)
        return false;
    if (!OrderManager::Init() || !UnitManager::Init())
        return false;
    if (!StartBenchLevel(kPlainLevel))
        return false;
    return true;
}

// Undoes PrepareMoveBench after a finished run and also when the unit pool runs out. Selections
// and pathing groups go before the unit manager, since the selections were given pointers to its
// units. The models were started first and are shut down last.
void ReleaseMoveBench()
{
    PlayerSelections::Reset();
    PathingGroupManager::Free();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    FreeProximityIndices();
    FreePathPools();
    DestroyPathGenerators();
    gLevel.Clear();
    GameModels::Shutdown();
}

// Group g = 10 c + r starts in a 10 x 5 block at (30 + 40 c, 20 + 48 r),
// more than 15 from every other block.
float BenchBlockX(uint32_t g) { return 30.0f + 40.0f * static_cast<float>(g / 10); }
// Ten rows 48 apart, beside the four columns 40 apart of BenchBlockX: group 23 is in column 2, row
// 3 and starts at (110, 164).
float BenchBlockY(uint32_t g) { return 20.0f + 48.0f * static_cast<float>(g % 10); }

void SendGroups(std::vector<Unit*>& units, bool east)
{
    // Each group is selected, then ordered, as a player's commands do.
    for (uint32_t g = 0; g < kGroups; ++g) {
        // Without this the units of the group before would still be selected and would follow this
        // group's order too.
        PlayerSelections::ClearPlayerSelection(0);
        for (uint32_t i = 0; i < kGroupSize; ++i)
            PlayerSelections::AddToPlayerSelection(0, units[g * kGroupSize + i]);
        // The offset (9, 4) is the middle of a block 18 wide and 8 deep. Group 0 is sent to (339,
        // 24) going east and to (39, 24) coming back.
        OrderUnitsToMove(0, BenchBlockX(g) + 9.0f + (east ? 300.0f : 0.0f), BenchBlockY(g) + 4.0f, 0, 1, 0);
    }
}

void BM_MovingArmyTurn(benchmark::State& state)
{
    if (!PrepareMoveBench()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<Unit*> units;
    for (uint32_t g = 0; g < kGroups; ++g)
        for (uint32_t i = 0; i < kGroupSize; ++i) {
            // Ten to a row and two apart: unit 37 of a group is offset by (14, 6) from its block's
            // corner.
            Unit* u = UnitManager::CreateUnit(1, 0,
                                              Z_Vector(BenchBlockX(g) + 2.0f * static_cast<float>(i % 10),
                                                       BenchBlockY(g) + 2.0f * static_cast<float>(i / 10), 0.0f),
                                              0.0f);
            if (u == nullptr) {
                state.SkipWithError("pool full");
                ReleaseMoveBench();
                return;
            }
            units.push_back(u);
        }
    bool east = true;
    // The first orders are given before timing starts, so their cost is not counted.
    SendGroups(units, east);
    uint32_t now = 0, turns = 0;
    for (auto _ : state) {
        now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(now);
        if (++turns % 1500 == 0) {
            // Selecting and ordering all the groups is not part of a turn, so the timer stands
            // still meanwhile.
            state.PauseTiming();
            east = !east;
            SendGroups(units, east);
            state.ResumeTiming();
        }
    }
    // Shows how many units still had a move order at the end; a low number would mean that the
    // last turns were mostly idle.
    uint32_t moving = 0;
    for (const Unit* u : units)
        moving += u->GetCurrentOrderKind() == ORDER_MOVE ? 1 : 0;
    state.counters["moving"] = static_cast<double>(moving);
    state.counters["groups"] = static_cast<double>(PathingGroupManager::GetUsedCount());
    ReleaseMoveBench();
}

}  // namespace

// The fixed count makes each run cover the same 300 turns from the start of the march, whatever
// the speed of the machine.
BENCHMARK(BM_MovingArmyTurn)->Unit(benchmark::kMillisecond)->Iterations(300);
