/*
 * Builds a small working game around a test: a generated model, compiled data tables and, on
 * request, a level. SetUp writes and loads the model, then compiles and loads the tables, and only
 * after that starts the order and unit managers. A test that needs ground calls StartLevel next
 * and creates its units last. All of this lives in global objects, so TearDown has to release it
 * again, and m_LevelStarted tells it whether there is a level with pathing to release.
 */
#include "MotionTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Game/PlayerManager.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/LevelWriter/LevelWriter.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "World/Level.h"
#include "World/ProximityIndex.h"
#include "World/Terrain.h"

const char* const kFlatLevel = R"(name "Flat"
size 64 64
height flat 5
texture grass
ground 0 0
pathing 0 10 block
pathing 2 10 block
pathing 3 10 block
)";

// The wall follows y 64 from x 0 to 128, the full width of 64 cells at 2 units each, and reaches 4
// to either side, which gives y 60..68.
const char* const kWallLevel = R"(name "Wall"
size 64 64
height flat 5
height wall 0 64 128 64 4 12 gap 100 64 10
texture grass
ground 0 0
pathing 0 2 block
pathing 2 2 block
pathing 3 2 block
)";

const char* const kWideWallLevel = R"(name "Wide wall"
size 128 128
height flat 5
height wall 0 128 256 128 4 12 gap 200 128 10
texture grass
ground 0 0
pathing 0 2 block
pathing 2 2 block
pathing 3 2 block
)";

// A rise of 23.094 over the 40 units from x 60 to 100 is the tangent of 30 degrees, 0.57735 x 40.
const char* const kRampLevel = R"(name "Ramp"
size 64 64
height flat 5
height ramp 60 0 100 0 0 23.094
water 1 6 0 96 40 128
texture grass
ground 0 0
pathing 0 10 pass
pathing 2 10 pass
pathing 3 10 pass
)";

namespace {

// States 0..66: stand everywhere but 20 (run), 28 (walk), 29 (wounded
// walk) and 64 (walking with a load); no entries for 11, 40 and 70..
std::string MotionModelText()
{
    std::ostringstream s;
    // Each clip lasts 1.0 and moves Root along y alone, so the y of its last key is its speed: 2
    // for Walk and 6 for Run, which must agree with kWalkRootSpeed and kRunRootSpeed.
    s << "model mover version 302 group 1\n"
         "bone Root - 0 0 0 flags 0x1\n"
         "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
         "clip Walk 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 2 0\n"
         "clip Run 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 6 0\n"
         "clip Hurt 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 1 0\n"
         "clip Load 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 1.5 0\n"
         "mesh mover\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int32_t i = 0; i <= 66; ++i) {
        s << "state S" << i << " loop\n";
        // The state line is already written at this point, so 11 and 40 still take up a number and
        // the states after them keep theirs.
        if (i == 11 || i == 40)
            continue;
        const char* clip = i == 28 ? "Walk" : i == 20 ? "Run" : i == 29 ? "Hurt" : i == 64 ? "Load" : "Stand";
        s << "entry clip " << clip << "\n";
    }
    return s.str();
}

}  // namespace

void MotionFixture::SetUp()
{
    // The process id keeps test programs that run side by side from writing into each other's
    // model folder.
    const std::string folder = ::testing::TempDir() + "unit_motion_models_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    ModelProject project;
    std::string error;
    ASSERT_TRUE(ParseModelText(MotionModelText(), project, error) && WriteModelFiles(project, folder, error))
        << error;
    ASSERT_EQ(GameModels::Start(Z_String(folder.c_str())), 1);
    std::map<std::string, std::string> sources = {
        {"Data_Units",
         "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=1 C18=0.5 C37=1.5 C42=3 "
         "C61=0.5 C62=1.25 C75=0.9 C76=0.9 C77=0.9 C78=0.9 C79=0.9 C80=0.9 C81=0.9 C82=0.6\n"
         "row 79 C18=1.0 C42=2\n"
         // Fighters: melee only, melee with a ranged weapon, ranged only.
         "row 20 C97=1\nrow 21 C97=1 C22=1\nrow 22 C22=1\n"},
        {"Data_Models", "row 1 C1=\"mover.mdl\"\n"},
        {"Data_UnitAnimStates", "default C6=-1 C7=-1\nrow 70 C7=28\nrow 11 C7=10\nrow 40 C7=39\nrow 36 C6=37\n"},
        {"Data_WorldVariables", "row 0 C8=25\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
    };
    // Each table's own text ends with a line break, so added rows start on a new line. A table not
    // listed above is created here.
    for (const auto& [table, text] : m_ExtraData)
        sources[table] += text;
    std::vector<uint8_t> image;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    // TearDown leaves the tables loaded, so those of the previous test are dropped here.
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
}

void MotionFixture::TearDown()
{
    // Units go before the path pools below, because a unit may still hold a path taken from them.
    BuildingManager::Reset();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    if (m_LevelStarted) {
        FreeProximityIndices();
        FreePathPools();
        DestroyPathGenerators();
        gLevel.Clear();
    }
    GameModels::Shutdown();
}

bool MotionFixture::StartLevel(const char* text)
{
    gLevel.Clear();
    std::string error;
    if (!LevelWriter::BuildLevel(text, gLevel, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    m_LevelStarted = true;
    const Terrain* t = gLevel.GetTerrain();
    const float w = static_cast<float>(t->GetWorldWidth()), h = static_cast<float>(t->GetWorldHeight());
    // One terrain type (2) under the whole ground.
    TerrainTextureSetEntry entry;
    entry.m_Index = 0;
    entry.m_TerrainType = 2;
    gLevel.GetTerrain()->AddTextureSetEntry(entry);
    CreatePathGenerators(gLevel);
    // Sizes are in world units, not cells: 128 for a level of 64 cells.
    InitPathPools(w, h);
    InitProximityIndices(w, h);
    return true;
}

Unit* MotionFixture::MakeUnit(int32_t kind, float x, float y, int32_t owner)
{
    Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0.0f), 0.0f);
    // A function that returns a value cannot use ASSERT, so a failed creation is recorded and null
    // still reaches the caller.
    EXPECT_NE(u, nullptr);
    return u;
}

Order MotionFixture::MoveOrder(float x, float y)
{
    Order o;
    o.m_Kind = ORDER_MOVE;
    o.m_Priority = 1;
    // Order values are keyed by number: 20 and 24 hold the goal, 28 the target's class, 32 its
    // handle and 36 the stop distance. A move without a target has -1 and 0xFFFF.
    o.SetFloat(20, x);
    o.SetFloat(24, y);
    o.SetInt(28, -1);
    o.SetInt(32, 0xFFFF);
    o.SetFloat(36, 0.5f);
    return o;
}
