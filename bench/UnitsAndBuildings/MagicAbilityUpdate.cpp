// One game turn of the magic-ability manager over a full pool: 4000 live
// abilities, 1000 of them area abilities that gather the units in their
// square every turn, among 1000 units of two players on a 256 x 256 map.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UnitsAndBuildings/MagicAbility.h"
#include "UnitsAndBuildings/MagicAbilityManager.h"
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
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_Random.h"

namespace {

// Times MagicAbilityManager::Update with every slot of the ability pool in use. PrepareMagic
// builds the data, players, terrain, proximity indices and managers once, and BM_MagicAbilityTurn
// empties and refills the unit and ability pools on each call. Units must exist before abilities,
// since those past the first kGatherers are each cast on one of them. The timed loop advances the
// clock and hands its game time to the manager.
constexpr uint32_t kUnits = 1000, kGatherers = 1000;

bool PrepareMagic()
{
    // Lets the repeated calls that the benchmark library makes share one fixture. It becomes true
    // only after the last manager has started.
    static bool ready = false;
    if (ready)
        return true;
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=100 C8=100.0 C9=100 C10=8 C13=1.0 "
                       "C15=-1 C18=0.5 C93=-1 C98=-1\n"},
        // 1: an area ability that stays, gathers every unit in its square of
        // half side 8 and raises their damage (a modifier); 2: a sustained
        // ability that doubles its caster's regeneration.
        {"Data_Abilities", "default C35=100 C45=-1 C50=-1 C51=-1 C52=-1 C54=-1 C129=-1 C149=-1 C152=-1 C170=-1\n"
                           "row 1 C2=2 C9=0 C13=1 C10=1 C11=8 C43=1 C37=1 C38=1 C64=1 C65=1.2\n"
                           "row 2 C6=1 C9=2 C13=1 C66=1 C67=2.0\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || !gDatLoader.LoadMemory(image.data(), image.size()))
        return false;
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gLevel.Clear();
    for (int32_t p = 0; p < 2; ++p) {
        LevelPlayerSlot slot{};
        slot.m_Player = p;
        gLevel.m_PlayerSlots.push_back(slot);
    }
    PlayerManager::CreatePlayers();
    gLevel.m_pTerrain = std::make_unique<Terrain>();
    if (!gLevel.m_pTerrain->Create(128, 128))
        return false;
    // The terrain is 128 cells a side and the indices span 256 units, which makes two units to a
    // cell. Both sizes must change together, along with the range of the random positions below.
    InitProximityIndices(256.0f, 256.0f);
    ready = OrderManager::Init() && UnitManager::Init() && MagicAbilityManager::Init();
    return ready;
}

void BM_MagicAbilityTurn(benchmark::State& state)
{
    if (!PrepareMagic()) {
        state.SkipWithError("no fixture");
        return;
    }
    // Clears what the previous call created. The loops below need 1000 free unit slots and the
    // whole ability pool.
    MagicAbilityManager::Reset();
    UnitManager::Reset();
    Z_Random place;
    // A fixed seed gives each call the same crowd, so the number of units gathered does not vary
    // by chance. Units and abilities draw from one sequence, so changing kUnits also moves the
    // area abilities.
    place.Seed(7);
    std::vector<Unit*> units;
    for (uint32_t i = 0; i < kUnits; ++i) {
        // A draw from 0 to 248 plus 4 keeps each unit at least 4 from the edges of the 256-wide
        // map.
        const float x = 4.0f + place.NextFloat(0.0f, 248.0f), y = 4.0f + place.NextFloat(0.0f, 248.0f);
        Unit* u = UnitManager::CreateUnit(5, static_cast<int32_t>(i % 2), Z_Vector(x, y, 0.0f), 0.0f);
        if (u == nullptr) {
            state.SkipWithError("unit pool full");
            return;
        }
        u->SetStamina(50 << 16);
        units.push_back(u);
    }
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i) {
        MagicAbility* a = nullptr;
        if (i < kGatherers) {
            const Z_Vector at(4.0f + place.NextFloat(0.0f, 248.0f), 4.0f + place.NextFloat(0.0f, 248.0f), 0.0f);
            a = MagicAbilityManager::CreateAbility(1, static_cast<int32_t>(i % 2), at, -1);
        } else {
            // Indices 1000 to 3999 wrap round the 1000 units, so each unit carries three sustained
            // abilities: unit 0 has those of 1000, 2000 and 3000.
            a = MagicAbilityManager::CreateOnUnit(2, 0, units[i % kUnits], -1);
        }
        if (a == nullptr) {
            state.SkipWithError("ability pool full");
            return;
        }
        a->SetActive(1);
    }
    uint32_t real = 1000;
    for (auto _ : state) {
        real += 100;
        gGameClock.Tick(real, 100);
        MagicAbilityManager::Update(gGameClock.GetGameTime());
    }
    // Summed after timing. An active count below the pool size would mean that abilities ended
    // during the run, and a target total of zero that the area abilities gathered nothing.
    uint32_t active = 0, targets = 0;
    for (uint32_t i = 0; i < MAGIC_ABILITY_POOL_SIZE; ++i) {
        const MagicAbility* a = MagicAbilityManager::GetAbility(i);
        active += a->IsActive() ? 1u : 0u;
        targets += a->GetTargetCount();
    }
    state.counters["abilities"] = static_cast<double>(MagicAbilityManager::GetUsedCount());
    state.counters["active"] = static_cast<double>(active);
    state.counters["targets"] = static_cast<double>(targets);
}

}  // namespace

// Target: at most 2 ms per turn for 4000 abilities with 1000 area gatherers.
BENCHMARK(BM_MagicAbilityTurn)->Unit(benchmark::kMicrosecond);
