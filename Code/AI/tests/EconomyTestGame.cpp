/*
 * Builds a complete small game in memory for each test and takes it down again. SetUp writes a
 * model to a temporary folder, compiles the data tables from text, builds the level, starts the
 * unit, object and building pools and last attaches the planner to its fake owner. Nearly all of
 * this lives in process-wide globals, so the order of the steps matters and TearDown has to
 * release what SetUp started. The helpers put buildings, units, stocks and tasks straight into the
 * managers, and FakeOwner answers the planner's lookups from the idle list.
 */
#include "EconomyTestGame.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AI/EconomyData.h"
#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/ModelSystem.h"
#include "NetGame/TurnManager.h"
#include "Game/GameClock.h"
#include "Game/GameOptions.h"
#include "Game/GameSetup.h"
#include "Game/GlobalObjects.h"
#include "Game/Player.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/Order.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ObjectManager.h"
#include "World/ProximityIndex.h"
#include "World/StaticObjectManager.h"
#include "World/Terrain.h"
#include "World/WorldObject.h"
#include "z_standard/Z_Random.h"

namespace {

// A one-bone model with the animation states 0..36 (standing), so that units
// take their idle states and count as available.
std::string EconomyModelText()
{
    // Both keys of the clip hold the same position, so the model never moves while the clip plays.
    std::string text = "model dier version 302 group 1\nbone Root - 0 0 0 flags 0x1\n"
                       "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                       "mesh dier\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    // The bound is inclusive: 37 states, S0 to S36, all looping the one clip, so a change of state
    // never changes the pose.
    for (int32_t s = 0; s <= 36; ++s)
        text += "state S" + std::to_string(s) + " loop\nentry clip Stand\n";
    return text;
}

// An 80 by 80 farm: player 0 starts at (16, 40) with three paddies to its
// east, a pond's water point at (4, 76); player 1 starts at (64, 40).
const char* const kEconomyLevel = R"(
name "Economy Test"
size 40 40
players 2
height flat 3
water 1 1.8 70 70 80 80
pathing 0 1.2 pass
pathing 2 1.2 pass
pathing 3 1.2 pass
player 0 0 0 1
player 1 0 1 0
start 16 40
start 64 40
object 56 30 30
object 56 30 40
object 56 30 50
waterpoint "pond" 4 76
)";

}  // namespace

void FakeOwner::RemoveIdleUnit(Unit* unit)
{
    // Drops every occurrence of the unit and does nothing when it is absent. The others keep their
    // order, on which FindIdleUnitForEntry depends.
    idle.erase(std::remove(idle.begin(), idle.end(), unit), idle.end());
}

// Compares squared ground distances and ignores height. From (20, 40), units at (18, 40) and (18,
// 42) score 4 and 8, so the first wins. On a tie the earlier one in the list stays; with no unit
// of the kind the result is null.
Unit* FakeOwner::FindNearestIdleUnitOfKind(int32_t kind, const Z_Vector& point)
{
    Unit* best = nullptr;
    float bestD = 0.0f;
    for (Unit* u : idle) {
        if (u->GetKindId() != kind)
            continue;
        const float dx = u->m_Position.x - point.x, dy = u->m_Position.y - point.y;
        const float d = dx * dx + dy * dy;
        // The null test lets the first candidate in: bestD starts at 0, and no squared distance is
        // below that.
        if (best == nullptr || d < bestD) {
            best = u;
            bestD = d;
        }
    }
    return best;
}

// Matches by kind alone and takes the first in list order. Battle gear plays no part, so entries 9
// and 10, both of kind 9, find the same unit.
Unit* FakeOwner::FindIdleUnitForEntry(int32_t entry)
{
    const int32_t kind = EconomyData::EntryKind(entry);
    for (Unit* u : idle)
        if (u->GetKindId() == kind)
            return u;
    return nullptr;
}

std::string EconomyTest::ModelText() const
{
    return EconomyModelText();
}

// A failed ASSERT leaves this method at once. The test body is then skipped, but TearDown still
// runs, possibly on a half-built game.
void EconomyTest::SetUp()
{
    // The process id keeps test processes running side by side out of each other's folder.
    m_ModelFolder = ::testing::TempDir() + "ai_economy_models_" + std::to_string(getpid());
    std::filesystem::create_directories(m_ModelFolder);
    ModelProject project;
    std::string modelError;
    // The files are written only if the text parsed, so modelError comes from whichever step
    // failed.
    ASSERT_TRUE(ParseModelText(ModelText(), project, modelError) &&
                WriteModelFiles(project, m_ModelFolder, modelError))
        << modelError;
    ASSERT_EQ(GameModels::Start(Z_String(m_ModelFolder.c_str())), 1);
    // A row's values take the place of the defaults in its table. Row 21, for example, sets C25=20
    // and C26=10, the 20 rice and 10 water that building 21 costs.
    std::map<std::string, std::string> sources = {
        {"Data_Buildings",
         "default C2=-1 C16=400 C25=50 C26=20 C27=30 C29=-1 C30=-1 C33=-1 C34=-1 C37=-1 C38=-1 C41=-1 C42=-1\n"
         "    C45=-1 C46=-1 C49=-1 C50=-1 C28=1 C53=1 C54=1 C70=-1 C76=-1 C84=-1 C86=-1 C77=10 C61=3\n"
         "row 20 C25=10 C26=5 C66=1\n"
         "row 21 C25=20 C26=10\n"
         "row 22 C25=30 C26=15 C29=5 C30=8 C32=10.0 C31=2\n"
         "row 23 C25=40 C26=20 C29=5 C30=8 C32=10.0\n"
         "row 24 C25=50 C26=25 C29=8 C30=9 C32=10.0 C31=3\n"
         "row 30 C60=2 C61=0\nrow 31 C60=10 C61=0\nrow 32 C60=10 C61=1\nrow 33 C60=10 C61=2\n"
         "row 34 C60=10 C61=4\nrow 35 C60=7 C61=3\n"
         "row 28 C29=10 C30=11 C33=11 C34=10\n"
         "row 36 C65=9 C71=4 C74=2\n"},
        {"Data_BuildingTechTree", "default C1=-1 C2=-1 C3=-1 C4=-1\n"
                                  "row 21 C1=20\nrow 22 C1=20 C2=21\nrow 23 C1=21 C2=22\nrow 24 C1=22 C2=23\n"
                                  "row 25 C1=26\nrow 26 C1=25\nrow 27 C1=27\n"},
        {"Data_Models", "row 1 C1=\"dier.mdl\"\n"},
        {"Data_Objects", "default C2=-1 C12=1.0 C13=1.0 C14=1.0 C15=1.0 C16=1.0 C17=1.0\nrow 56 C6=100\n"},
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=0 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                       "C15=1 C18=0.5 C98=-1\n"
                       "row 8 C29=60 C30=20\nrow 9 C29=90 C30=30 C47=2 C21=1\n"},
        {"Data_Weapons", "default C19=-1\nrow 1 C1=10.0 C9=30.0\n"},
        {"Data_UnitToUnitAndBattleGear",
         "default C1=-1 C2=-1 C3=-1 C4=-1\nrow 8 C1=8\nrow 9 C1=9 C2=10\nrow 10 C1=11\nrow 11 C1=12\nrow 35 C2=93\n"},
        {"Data_UnitAndBattleGear", "default C1=-1 C2=-1\nrow 8 C1=8\nrow 9 C1=9\nrow 10 C1=9 C2=5\nrow 11 C1=10\nrow "
                                   "12 C1=11\nrow 93 C1=35 C2=30\n"},
        {"Data_BattleGear", "row 5 C1=30 C2=10 C4=0 C7=15\n"},
        {"Data_Clans", "default C5=3000 C8=1000 C9=900 C12=2000 C15=600 C16=500 C10=200 C17=100 C3=10 C4=10\n"},
    };
    // An extra table replaces the fixture's table of that name as a whole, with no merging of
    // rows, so an override must repeat each row it still needs.
    for (const auto& [name, text] : ExtraTables())
        sources[name] = text;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    // The fixed seed gives each test the same random draws, whatever ran before it.
    Z_SeedRandomStreams(45);
    gGameClock.Reset();
    gGameSetup.Reset();
    gGameSetup.GameType = GAME_TYPE_SINGLE_PLAYER;
    gGameSetup.m_GameSpeed = 5;  // 100 ms turns
    gTurnManager.Start();
    gGameOptions.SetGameMode(GAME_MODE_CAMPAIGN);
    gLevel.Clear();
    // The level comes before the proximity indices, the static objects and the placements, which
    // take their sizes or contents from it.
    ASSERT_TRUE(LevelWriter::BuildLevel(kEconomyLevel, gLevel, &error)) << error;
    const Terrain* t = gLevel.GetTerrain();
    InitProximityIndices(static_cast<float>(t->GetWorldWidth()), static_cast<float>(t->GetWorldHeight()));
    StaticObjectManager::Init(static_cast<uint32_t>(gLevel.m_WaterPoints.size()));
    PlayerManager::CreatePlayers();
    PlayerManager::SetLocalPlayer(1);
    // Repeats the level's start points, with z 3 to match its flat height.
    PlayerManager::GetPlayer(0)->m_StartPosition = Z_Vector(16.0f, 40.0f, 3.0f);
    PlayerManager::GetPlayer(1)->m_StartPosition = Z_Vector(64.0f, 40.0f, 3.0f);
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    ASSERT_EQ(ObjectManager::Init(), 1);
    ObjectManager::LoadPlacements();
    ASSERT_EQ(BuildingManager::Init(), 1) << BuildingManager::GetLastError();
    // The planner goes on asking m_Owner during the test, so tests may change its traits after
    // this call.
    m_Economy.Init(0, &m_Owner);
}

// Shuts the pools down roughly in reverse of SetUp, and clears the level only after the things
// built from it are gone.
void EconomyTest::TearDown()
{
    BuildingManager::Reset();
    BuildingManager::Shutdown();
    ObjectManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    StaticObjectManager::Shutdown();
    FreeProximityIndices();
    PlayerManager::DestroyPlayers();
    gLevel.Clear();
    gGameClock.Reset();
    GameModels::Shutdown();
    // With an error code, remove_all reports a failure there instead of throwing, so a leftover
    // folder cannot fail a test.
    std::error_code ignored;
    std::filesystem::remove_all(m_ModelFolder, ignored);
}

// m_Now carries over between calls: the first runs turns at 1100, 1200 and 1300, the next starts
// at 1400. Only units are updated; the planner does not run.
void EconomyTest::Settle()
{
    for (int32_t i = 0; i < 3; ++i) {
        m_Now += 100;
        UnitManager::Update(m_Now);
    }
}

Building* EconomyTest::Place(int32_t kind, int32_t player, float x, float y, int32_t mode)
{
    Building* b = BuildingManager::CreateBuilding(kind, player, -1, mode);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and null goes back to the caller.
    EXPECT_NE(b, nullptr);
    if (b == nullptr)
        return nullptr;
    BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0.0f), 0.0f);
    // The percentage is passed shifted up by 16 bits, so 100 becomes 6553600. A construction site
    // keeps the health it was created with.
    if (mode == 1)
        b->SetHealthPct(100 << 16);
    return b;
}

Unit* EconomyTest::Spawn(int32_t kind, int32_t player, float x, float y)
{
    Unit* u = UnitManager::CreateUnit(kind, player, Z_Vector(x, y, 0.0f), 0.0f);
    EXPECT_NE(u, nullptr);
    return u;
}

void EconomyTest::SetStock(int32_t player, uint32_t rice, uint32_t water)
{
    Player* p = PlayerManager::GetPlayer(player);
    p->SetRice(rice);
    p->SetWater(water);
}

// Takes the peasant out while m_JobCategory still names its old task, then files it under the new
// one. No order is given, so a test that needs one must push it itself.
void EconomyTest::SetTask(Unit* peasant, int32_t task)
{
    UnitManager::UnfileUnit(peasant);
    peasant->m_JobCategory = task;
    UnitManager::FileUnit(peasant);
}

// Searches the unit's orders instead of reading just the current one, so a placement waiting
// behind another order is found too.
int32_t EconomyTest::PlacedKind(const Unit* unit)
{
    const int32_t at = unit->FindOrder(ORDER_PLACE_BUILDING, 0);
    return at >= 0 ? unit->GetOrderAt(at)->GetInt(20) : -1;
}

// The amount is cut to a whole number: a maximum of 15 at a share of 0.5 gives 7.
void EconomyTest::SetPaddyGrowth(float share)
{
    Z_List<WorldObject*>::Node* node = nullptr;
    for (WorldObject* o = ObjectManager::GetFirst(&node); o != nullptr; o = ObjectManager::GetNext(&node))
        if (o->IsRicePaddy())
            o->SetAmount(static_cast<int32_t>(static_cast<float>(o->GetMaxAmount()) * share));
}
