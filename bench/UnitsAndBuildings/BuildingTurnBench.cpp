// One game turn of the building manager over a full pool: 500 buildings of
// two players, 100 of them burning and 50 training a unit.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/Terrain.h"

namespace {

// Times BuildingManager::Update on a pool filled to capacity. Prepare builds the shared fixture
// once per process: game data compiled in memory, two players, a terrain and the three managers.
// BM_BuildingTurn then refills the pools on each call, sets some buildings training and others
// burning, and steps the game clock before each timed update. The counters taken after the loop
// tell whether that load lasted to the end.
bool Prepare()
{
    // The benchmark library calls BM_BuildingTurn several times while it settles on an iteration
    // count, so the fixture is kept between calls. A failed attempt leaves this false, and the
    // next call starts again from the top.
    static bool ready = false;
    if (ready)
        return true;
    const std::map<std::string, std::string> sources = {
        // Kind 2 trains walkers (3) into soldiers (7) over a long time;
        // buildings burn slowly and do not spread.
        {"Data_Buildings", "default C2=-1 C16=400 C17=1.0 C18=1.0 C19=1.0 C20=1.0 C21=1.0 C22=1.0 C23=1.0 C24=8\n"
                           "    C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
                           "    C53=1 C54=1 C70=-1 C76=-1 C81=1.0 C82=0.2 C83=0.95 C84=-1 C86=-1\n"
                           "row 2 C29=3 C30=7 C32=20000.0 C88=1\n"},
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                       "C15=-1 C18=0.5 C98=-1\n"},
        {"Data_Clans", "default C5=100000 C8=100000 C9=100000 C12=100000 C15=100000 C16=100000\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || !gDatLoader.LoadMemory(image.data(), image.size()))
        return false;
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gLevel.Clear();
    // Slots for players 0 and 1, the same numbers that i % 2 later gives as owners. They are in
    // place before CreatePlayers runs.
    for (int32_t p = 0; p < 2; ++p) {
        LevelPlayerSlot slot{};
        slot.m_Player = p;
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    gLevel.m_pTerrain = std::make_unique<Terrain>();
    // The chain stops at the first step that fails, so no manager starts without a terrain.
    ready =
        gLevel.m_pTerrain->Create(128, 128) && OrderManager::Init() && UnitManager::Init() && BuildingManager::Init();
    return ready;
}

void BM_BuildingTurn(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("no fixture");
        return;
    }
    // Earlier calls leave their buildings and units behind. Without both resets the fill loop
    // below would find the pool already taken.
    BuildingManager::Reset();
    UnitManager::Reset();
    // Args({100, 50}) gives 100 burning and 50 training. Trainers take the lowest indices and
    // burning buildings the highest, so with 500 buildings they are 0 to 49 and 400 to 499. The
    // groups stay apart as long as their sum fits the capacity.
    const int64_t burning = state.range(0), training = state.range(1);
    for (uint32_t i = 0; i < BUILDING_POOL_CAPACITY; ++i) {
        const int32_t owner = static_cast<int32_t>(i % 2);
        const bool trains = i < static_cast<uint32_t>(training);
        Building* b = BuildingManager::CreateBuilding(trains ? 2 : 6, owner, -1, 1);
        if (b == nullptr) {
            state.SkipWithError("pool full");
            return;
        }
        // Rows of 25, ten apart: building 27 is in column 2 of row 1 and stands at (24, 14).
        const float x = 4.0f + static_cast<float>(i % 25) * 10.0f, y = 4.0f + static_cast<float>(i / 25) * 10.0f;
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
        // Health is in 16.16 fixed point, so this is 100 percent.
        b->SetHealthPct(100 << 16);
        if (trains) {
            Unit* u = UnitManager::CreateUnit(3, owner, Z_Vector(x, y - 4.0f, 0.0f), 0.0f);
            if (u == nullptr || !b->AcceptTrainee(u)) {
                state.SkipWithError("no trainee");
                return;
            }
            // The unit goes once the building has accepted it. From here the training shows only
            // as the building's occupant, which the count after the loop reads.
            UnitManager::DestroyUnit(u);
        }
        if (i >= BUILDING_POOL_CAPACITY - static_cast<uint32_t>(burning)) {
            b->SetFireLevel(0.5f);
            b->SetInvincible(1);  // keeps burning for the whole run
        }
    }
    uint32_t real = 1000;
    for (auto _ : state) {
        real += 100;
        gGameClock.Tick(real, 100);
        BuildingManager::Update(gGameClock.GetGameTime());
    }
    // Counted outside the timed loop. Fewer than 50 training or 100 burning would mean that the
    // later turns measured a lighter load than the first.
    uint32_t stillTraining = 0, stillBurning = 0;
    for (uint32_t i = 0; i < BuildingManager::GetBuildingCount(); ++i) {
        const Building* b = BuildingManager::GetActive(i);
        stillTraining += b->HasOccupant() ? 1u : 0u;
        stillBurning += b->GetFireLevel() > 0.0f ? 1u : 0u;
    }
    state.counters["buildings"] = static_cast<double>(BuildingManager::GetBuildingCount());
    state.counters["training"] = static_cast<double>(stillTraining);
    state.counters["burning"] = static_cast<double>(stillBurning);
}

}  // namespace

// Target: at most 1 ms per turn for 500 buildings, 100 burning, 50 training.
BENCHMARK(BM_BuildingTurn)->Args({100, 50})->Unit(benchmark::kMicrosecond);
