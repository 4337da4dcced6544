/*
 * Builds a small game in memory for each test and takes it down again. SetUp compiles text tables
 * into a data image, loads it, builds the level, creates the players and then starts the order,
 * unit, building and computer-player managers. Nearly all of this state sits in globals and static
 * managers, so the helpers and the tests reach the same game without passing it around, and
 * TearDown has to clear it for the next test.
 */
#include "AIGameFixture.h"

#include <map>
#include <string>
#include <vector>

#include "AI/AIManager.h"
#include "AI/AIPlayerProfileManager.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Data/DatLoader.h"
#include "Game/GameClock.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/PathingRegionMap.h"
#include "z_standard/Z_Random.h"

namespace {

// Damage factors of the units by type t: t + 1 (the row keeps the types in
// the order 1, 5, 0, 3, 2, 4).
const char kAIGameUnits[] =
    "default C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5 C21=-1 C22=-1 C94=-1 C97=1 C98=-1\n"
    "    C23=-1 C24=-1 C25=-1 C26=-1 C27=-1 C28=-1 C31=2.0 C32=6.0 C33=1.0 C34=4.0 C35=3.0 C36=5.0\n"
    "    C52=2.0 C61=1.0 C62=1.0 C69=1.0 C71=1.0 C92=1.0 C93=-1\n"
    "row 85 C98=88\n";  // a hero that wears its own gear 88

const char kAIGameBuildings[] =
    "default C2=-1 C16=400 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1 C45=-1 C46=-1 C49=-1 C50=-1\n"
    "    C28=1 C53=1 C54=1 C70=-1 C76=-1 C84=-1 C86=-1\n"
    "row 13 C59=40.0 C78=7\n"
    "row 3 C70=7 C71=4\n"
    "row 9 C28=0\n";  // destructible, but never a target of its own choosing

// The last number of a player line is 1 for the computer slots 1 and 2 and 0 for the people in
// slots 0 and 3; the manager tests rely on that split.
const char kAIGameLevel[] = R"(name "Computer players"
size 64 64
header 4 1
ground 0 -1
height flat 0
player 0 0 0 0
player 1 0 1 1
player 2 0 2 1
player 3 0 3 0
)";

}  // namespace

// A failed ASSERT leaves SetUp at once with the later managers not started, so a derived fixture
// must check HasFatalFailure before it goes on.
void AIGameTest::SetUp()
{
    const std::map<std::string, std::string> sources = {
        {"Data_Units", kAIGameUnits},
        {"Data_Buildings", kAIGameBuildings},
        {"Data_Clans", "default C5=3000 C8=1000 C12=2000 C15=600 C20=10.0\n"},
        {"Data_BuildingTechTree", "default C1=-1 C2=-1 C3=-1 C4=-1\n"},
        {"Data_UnitAndBattleGear", "row 20 C1=85 C2=-1\nrow 21 C1=85 C2=67\n"},
    };
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    // TearDown leaves the game data loaded, so the image of the previous test is dropped here.
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    // A fixed seed makes the random draws repeat from run to run.
    Z_SeedRandomStreams(45);
    gGameClock.Reset();
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gLevel.Clear();
    ASSERT_TRUE(LevelWriter::BuildLevel(kAIGameLevel, gLevel, &error)) << error;
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(0);
    // Slot 1's start is the point whose region the manager tests expect as that AI's home region;
    // change both together.
    const float starts[4][2] = {{20, 20}, {100, 100}, {20, 100}, {100, 20}};
    for (int32_t p = 0; p < 4; ++p)
        PlayerManager::GetPlayer(p)->m_StartPosition = Z_Vector(starts[p][0], starts[p][1], 0);
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    ASSERT_EQ(BuildingManager::Init(), 1) << BuildingManager::GetLastError();
    AIPlayerProfileManager::Clear();
    AIPlayerProfileManager::LoadFolder(Z_String("no such folder"));
    AIManager::Init();
}

// Runs in the reverse of the start order, so the AIs go while units, buildings and players still
// exist.
void AIGameTest::TearDown()
{
    AIManager::Shutdown();
    AIPlayerProfileManager::Clear();
    BuildingManager::Reset();
    BuildingManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    PlayerManager::DestroyPlayers();
    gLevel.Clear();
    gGameClock.Reset();
}

Unit* AIGameTest::Spawn(int32_t kind, int32_t player, float x, float y)
{
    Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 0.0f), 0.0f);
    EXPECT_NE(u, nullptr);
    return u;
}

Building* AIGameTest::Place(int32_t kind, int32_t player, float x, float y)
{
    Building* b = BuildingManager::CreateBuilding(kind, player, -1, 1);
    EXPECT_NE(b, nullptr);
    if (b == nullptr)
        return nullptr;
    BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
    // Health is a percentage in 16.16 fixed point, so 100 << 16 is full health.
    b->SetHealthPct(100 << 16);
    return b;
}

// Moves the clock only; a test that wants the AIs to act must call AIManager::Update itself.
void AIGameTest::Turn(uint32_t length)
{
    gGameClock.Tick(gGameClock.GetGameTime() + length, length);
}

uint32_t AIGameTest::RegionAt(float x, float y)
{
    const PathingRegionMap* map = gLevel.GetPathingCategoryGrid(0);
    return map ? map->GetRegionAt(x, y) : 0xFFFFu;
}
