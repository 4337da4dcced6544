/*
 * Builds and tears down a small single-player game in the process-wide managers, so one such game
 * can exist at a time and Stop belongs before the next Start. Start turns table text into a data
 * image, loads it, sets the clock and random streams to a fixed beginning, builds the level and
 * then opens the indices and pools that depend on them. Turn moves the clock and hands its time to
 * buildings and projectiles. The static helpers create objects directly through the managers, so
 * they work only between Start and Stop.
 */
#include "ProjectileTestGame.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "UnitsAndBuildings/Projectile.h"
#include "UnitsAndBuildings/ProjectileManager.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/Weather.h"
#include "z_standard/Z_Random.h"

namespace {

// The coordinates are in world units, while the size of 40 by 40 gives a world of 80 by 80. The
// tests rely on these places: the pond, the painted strip and the static object are aimed at by
// number.
const char kLevel[] = R"(name "Projectiles"
size 40 40
header 4 1
ground 0 -1
height flat 10
paint 7 -1 60 0 80 20
water 1 11 0 60 20 80
player 0 0 0 0
player 1 0 1 0
player 2 0 0 0
static 3 40 70 0 0 0 0
)";

// Stands in place of a shipped units table. Row 12 takes the default line and changes one column,
// and it is the kind Archer creates.
const char kUnits[] =
    "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=100 C8=100.0 C9=100 C10=8 C13=1.0 C14=0.6 C15=-1 C16=2\n"
    "    C18=0.5 C19=1.0 C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=1.0 C32=1.0 C33=1.0 C34=1.0 C35=1.0\n"
    "    C36=1.0 C52=0.0 C54=-1 C55=-1 C56=-1 C88=-1 C89=-1 C61=1.0 C62=1.0 C63=0.0 C69=1.0 C71=0.0 C72=0.0\n"
    "    C75=1.0 C76=1.0 C77=1.0 C78=1.0 C79=1.0 C80=1.0 C81=1.0 C82=1.0 C92=1.0 C93=-1 C98=-1 C37=1.5 C42=3\n"
    "row 12 C22=1\n";

}  // namespace

float HealthOf(const Unit* u)
{
    // Health is 16.16 fixed point: 90 points are stored as 90 x 65536 = 5898240.
    return static_cast<float>(u->GetHealth()) / 65536.0f;
}

bool ProjectileTestGame::Start(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> sources = {
        {"Data_Units", kUnits},
        {"Data_Projectiles", ShippedTable("Data_Projectiles")},
        {"Data_Weapons", ShippedTable("Data_Weapons")},
    };
    // Indexing the map creates a missing table as an empty string, so a test can also supply a
    // table that has no base text. The leading newline keeps the added row off the last line of
    // the text before it.
    for (const auto& [table, lines] : extra)
        sources[table] += "\n" + lines + "\n";
    std::vector<uint8_t> image;
    std::string error;
    if (!GdcCompile(sources, image, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // Stop leaves the data loaded, so what the previous game used is released here.
    gDatLoader.Free();
    if (gDatLoader.LoadMemory(image.data(), image.size()) != 1) {
        ADD_FAILURE() << "the game data did not load";
        return false;
    }
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_GameSpeed = 5;  // 100 ms turns
    gTurnManager.Start();
    gGameClock.Reset();
    gGameClock.Start(0, 100);
    // The same seed at each start makes random draws repeat from run to run.
    Z_SeedRandomStreams(1);
    gLevel.Clear();
    if (!LevelWriter::BuildLevel(kLevel, gLevel, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    Terrain* t = gLevel.GetTerrain();
    t->AddTextureSetEntry({0, 0, 0});
    t->AddTextureSetEntry({7, 6, 0});  // no terrain type of the projectile rows
    // Sized from the terrain, so the level has to be built first.
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    StaticObjectManager::Init(4);
    PlayerManager::CreatePlayers();
    Weather::Init(4);
    // The chain stops at the first pool that fails, and the later ones are then not started.
    if (OrderManager::Init() != 1 || UnitManager::Init() != 1 || ProjectileManager::Init() != 1) {
        ADD_FAILURE() << "a pool did not start";
        return false;
    }
    return true;
}

void ProjectileTestGame::Stop()
{
    // Projectiles go first, since they can point at units and buildings (m_pStuckIn), and the
    // proximity indices go after the objects.
    ProjectileManager::Shutdown();
    BuildingManager::Reset();
    StaticObjectManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    FreeProximityIndices();
    PlayerManager::DestroyPlayers();
    gLevel.Clear();
}

void ProjectileTestGame::Turn()
{
    // The clock moves before anything else, because strikes and projectiles both read the new time
    // from it. Units are not updated here, so an archer does not walk unless a test moves it.
    const uint32_t now = gGameClock.GetGameTime() + 100;
    gGameClock.Tick(now, 100);
    for (uint32_t i = 0; i < BuildingManager::GetBuildingCount(); ++i)
        if (Building* b = BuildingManager::GetBuilding(i))
            b->ResolveStrike(gGameClock.GetGameTime());
    ProjectileManager::Update(gGameClock.GetGameTime());
}

uint32_t ProjectileTestGame::Now() const
{
    return gGameClock.GetGameTime();
}

Unit* ProjectileTestGame::Archer(int32_t player, float x, float y)
{
    return UnitManager::CreateUnit(12, player, Z_Vector(x, y, 10.0f), 0.0f);
}

Building* ProjectileTestGame::Tower(int32_t kind, int32_t player, float x, float y)
{
    Building* b = BuildingManager::CreateBuilding(kind, player, -1, 1);
    if (b != nullptr) {
        BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 10.0f), 0.0f);
        b->SetHealthPct(100 << 16);  // a complete building starts at a tenth of its hit points
    }
    return b;
}

Projectile* ProjectileTestGame::Shoot(int32_t type, int32_t player, const Z_Vector& start, const Z_Vector& at,
                                      Unit* target)
{
    Projectile* p = ProjectileManager::CreateProjectile(type, player, NO_HANDLE, -1, at.z);
    if (p == nullptr)
        return nullptr;
    // The aim must be set before Launch, which starts the flight from it. A homing shot with no
    // distance to cover can already be finished when this returns.
    if (target != nullptr)
        p->SetTarget(target, at);
    else
        p->SetTargetPoint(at);
    p->Launch(start);
    return p;
}

uint32_t ProjectileTestGame::CountOfType(int32_t type)
{
    uint32_t n = 0;
    // Counts by type alone: stuck, lying and never launched projectiles are included as long as
    // they are in the active list.
    for (uint32_t i = 0; i < ProjectileManager::GetActiveCount(); ++i)
        n += ProjectileManager::GetActive(i)->m_Type == type ? 1u : 0u;
    return n;
}
