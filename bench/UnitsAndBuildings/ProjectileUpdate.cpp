// One game turn of a full projectile pool: 1,000 live projectiles (100 for
// each of ten players) over a 256 x 256 level with 400 archers standing
// among them, each projectile testing units, buildings, world and static
// objects and the ground along its step. The types mix arcing arrows,
// straight bolts and ground runners; a projectile that ends is replaced
// outside the timed part so that the pool stays full.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "Data/DatLoader.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"
#include "z_standard/Z_MathFunc.h"
#include "z_standard/Z_Random.h"

namespace {

// Prepare builds the whole game once per process, in dependency order: compiled data, setup and
// clock, level, proximity indices, players, managers, archers and a first TopUp. The benchmark
// then moves the game clock on by 100 each iteration and times the clock tick and
// ProjectileManager::Update together. With the timer paused it counts the survivors and calls
// TopUp to replace what ended. The helpers share sRand and the game's global managers, so nothing
// here may run before Prepare has returned true.
const char kLevel[] = R"(name "Range"
size 128 128
header 4 1
ground 0 -1
height flat 10
height noise 21 0.5 16
player 0 0 0 0
player 1 0 1 0
)";

// Long-lived rows: the bench's own arrows, bolts and runners fly 30 s.
const char kProjectiles[] =
    "default C2=1 C3=-1 C5=1 C8=3 C11=1.0 C12=30.0 C14=-1 C26=-1 C27=-1 C28=-1 C29=-1 C30=-1 C31=-1 C32=-1\n"
    "    C33=-1 C34=-1 C35=-1 C36=-1 C37=-1 C38=-1 C39=-1 C40=-1 C41=-1 C42=-1 C43=-1 C44=-1 C45=-1 C46=-1\n"
    "    C47=-1 C48=-1 C49=-1 C50=-1 C52=-1 C53=1.0 C56=-1 C57=-1 C58=-1 C59=-1 C60=3 C61=3 C62=3 C63=3\n"
    "    C64=3 C65=3 C67=-1 C70=-1 C75=-1 C82=10 C84=-1\n"
    "row 0 C6=12.0\nrow 1 C6=20.0 C8=4 C11=0.0\nrow 2 C6=12.0 C7=0.5 C8=5\n";

// Set only as Prepare's last step, so a failed attempt is not remembered and the next call starts
// again from the compile.
bool sReady = false;
Z_Random sRand;

// Creates only what is missing, because each player's live count is read again before every
// creation. A null projectile ends the whole refill without an error, leaving the pool short; the
// reported live average would then show it.
void TopUp()
{
    for (int32_t player = 0; player < 10; ++player) {
        while (ProjectileManager::GetPlayerCount(player) < PROJECTILE_PLAYER_LIMIT) {
            // Gives 0, 1 or 2, matching the three rows of kProjectiles.
            const int32_t type = static_cast<int32_t>(sRand.NextMod(3));
            Projectile* p = ProjectileManager::CreateProjectile(type, player, NO_HANDLE, -1, 0.0f);
            if (p == nullptr)
                return;
            const float x = sRand.NextFloat(8.0f, 248.0f), y = sRand.NextFloat(8.0f, 248.0f);
            const float a = sRand.NextFloat(0.0f, 6.2831853f);
            // Arcs come down 60 away (5 s); bolts and runners head 200 away.
            const float reach = type == 0 ? 60.0f : 200.0f;
            // Targets may lie off the level: a bolt from x = 240 at angle 0 aims at 240 + 200 =
            // 440.
            p->SetTargetPoint(Z_Vector(x + reach * Z_CosF(a), y + reach * Z_SinF(a), 12.0f));
            p->Launch(Z_Vector(x, y, 12.0f));
        }
    }
}

bool Prepare()
{
    if (sReady)
        return true;
    const std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=1 C2=0 C5=100000 C7=100 C8=100.0 C9=100 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                       "    C19=1.0 C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0\n"
                       "    C35=1.0 C36=1.0 C93=-1 C98=-1\n"},
        {"Data_Weapons", "default C30=-1 C19=-1 C20=1\nrow 1 C1=0.01 C15=0\n"},
        {"Data_Projectiles", kProjectiles},
    };
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error) || gDatLoader.LoadMemory(image.data(), image.size()) != 1)
        return false;
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_GameSpeed = 5;
    gTurnManager.Start();
    gGameClock.Reset();
    gGameClock.Start(0, 100);
    Z_SeedRandomStreams(1);
    // Placement draws come from this private generator, so refilling takes no numbers from the
    // streams seeded above.
    sRand.Seed(5);
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(kLevel, gLevel, &error))
        return false;
    Terrain* t = gLevel.GetTerrain();
    t->AddTextureSetEntry({0, 0, 0});
    // The indices take their size from the terrain, so the level must be built first.
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    PlayerManager::CreatePlayers();
    if (!OrderManager::Init() || !UnitManager::Init() || !ProjectileManager::Init())
        return false;
    // A 20 by 20 grid spaced 12 apart, from (8, 8) to (236, 236). As a row holds an even number, i
    // % 2 gives whole columns in turn to players 0 and 1.
    for (uint32_t i = 0; i < 400; ++i) {
        const float x = 8.0f + 12.0f * static_cast<float>(i % 20), y = 8.0f + 12.0f * static_cast<float>(i / 20);
        UnitManager::CreateUnit(12, static_cast<int32_t>(i % 2), Z_Vector(x, y, 10.0f), 0.0f);
    }
    TopUp();
    sReady = true;
    return true;
}

void BM_ProjectileTurnOfAFullPool(benchmark::State& state)
{
    if (!Prepare()) {
        state.SkipWithError("no projectile game");
        return;
    }
    uint64_t live = 0;
    for (auto _ : state) {
        const uint32_t now = gGameClock.GetGameTime() + 100;
        gGameClock.Tick(now, 100);
        ProjectileManager::Update(gGameClock.GetGameTime());
        state.PauseTiming();
        // Counted before TopUp, so the average shows how many outlive a turn, not the refilled
        // pool.
        live += ProjectileManager::GetActiveCount();
        TopUp();
        state.ResumeTiming();
    }
    state.counters["live after the turn"] =
        benchmark::Counter(static_cast<double>(live) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ProjectileTurnOfAFullPool)->Unit(benchmark::kMillisecond);

}  // namespace
