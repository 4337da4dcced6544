/*
 * Builds a small game world for unit tests and gives them helpers to drive it by hand. SetUp
 * writes a generated model to disk, compiles a few data tables in memory, then starts the effects,
 * the order, unit and building managers, and a flat level; TearDown takes these down again. A test
 * places units and buildings, then calls Step with times of its own choosing, so nothing advances
 * between calls. The managers, level, data loader and model clock are global state shared by the
 * tests of a process.
 */
#include "ActorUnitFixture.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UnitsAndBuildings/BuildingManager.h"
#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitModel.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "World/Level.h"
#include "World/Terrain.h"
#include "support/TestEffects.h"

namespace {

std::string ActorModelText()
{
    // Both keys of each clip hold the root at the origin, so the clips differ only in name and
    // length: 1.0 against 0.3.
    std::string t = "model actor version 302 group 1\n"
                    "bone Root - 0 0 0 flags 0x1\n"
                    "clip Hold 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "clip Once 0.3\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n"
                    "mesh actor\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    for (int s = 0; s <= 72; ++s) {
        // These states play the short clip once and can end; the others loop. State 2 gives "state
        // S2" with clip Once, state 1 gives "state S1 loop" with clip Hold.
        const bool once = s == 0 || s == 2 || s == 13 || s == 16 || s == 19 || s == 21 || s == 23 || s == 27 ||
                          s == 66 || s == 69 || s == 71;
        t += "state S" + std::to_string(s) + (once ? "\nentry clip Once\n" : " loop\nentry clip Hold\n");
    }
    return t;
}

}  // namespace

std::string ActorUnitFixture::ModelFolder()
{
    // A folder of this process: other test programs write their own models.
    return ::testing::TempDir() + "actor_unit_models_" + std::to_string(getpid());
}

void ActorUnitFixture::SetUp()
{
    const std::string folder = ModelFolder();
    std::filesystem::create_directories(folder);
    ModelProject project;
    std::string error;
    // A failed ASSERT returns from SetUp at once, so the later steps may rely on the earlier ones.
    ASSERT_TRUE(ParseModelText(ActorModelText(), project, error) && WriteModelFiles(project, folder, error)) << error;
    ASSERT_EQ(GameModels::Start(Z_String(folder.c_str())), 1);
    std::map<std::string, std::string> sources = {
        {"Data_Units", "default C21=-1 C22=-1 C94=-1 C97=1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 "
                       "C15=-1 C18=0.5\n"
                       "row 3 C15=1\nrow 4 C15=1 C97=0\nrow 5 C15=1\nrow 6 C15=1 C95=3\nrow 79 C15=1\n"
                       "row 81 C15=1\nrow 82 C15=1\nrow 8 C6=1\n"},
        {"Data_Models", "row 1 C1=\"actor.mdl\"\n"},
        {"Data_Clans", "default C3=10 C4=10 C40=25 C41=25\n"},
        {"Data_Buildings",
         "default C16=1000 C17=1.0 C53=1 C54=1 C24=8\nrow 45 C14=2\nrow 53 C14=2\n"},  // clan-2 buildings
        // The wakes and dust of riders and animals.
        {"Data_Effects", TestEffectRows({198, 475, 513, 516})},
    };
    // The last point where tables can be added or changed, as the next step compiles them.
    AddSources(sources);
    std::vector<uint8_t> image;
    ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
    // TearDown leaves the tables loaded, so those of the previous test go here.
    gDatLoader.Free();
    ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
    m_Effects = std::make_unique<TestEffects>();
    ASSERT_TRUE(m_Effects->Start(&error)) << error;
    ASSERT_EQ(OrderManager::Init(), 1);
    ASSERT_EQ(UnitManager::Init(), 1);
    ASSERT_EQ(BuildingManager::Init(), 1);
    // The clock is static and would otherwise keep the time of the last Step of an earlier test.
    UnitModel::SetClock(0);
    // A flat, dry map of 128 by 128 world units.
    gLevel.Clear();
    gLevel.m_pTerrain = std::make_unique<Terrain>();
    ASSERT_TRUE(gLevel.m_pTerrain->Create(64, 64));
}

// GoogleTest also calls this after SetUp stopped early. Buildings go before units, and units
// before the order pool.
void ActorUnitFixture::TearDown()
{
    gLevel.Clear();
    BuildingManager::Reset();
    BuildingManager::Shutdown();
    UnitManager::Shutdown();
    OrderManager::Shutdown();
    GameModels::Shutdown();
    m_Effects.reset();
}

Unit* ActorUnitFixture::Spawn(int32_t kind, float x, float y, int32_t owner)
{
    Unit* u = UnitManager::CreateUnit(kind, owner, Z_Vector(x, y, 0), 0.0f);
    // EXPECT, because ASSERT cannot be used in a function that returns a value; on failure the
    // caller receives null.
    EXPECT_NE(u, nullptr);
    return u;
}

void ActorUnitFixture::Play(Unit* u, int32_t state)
{
    AnimRequest r;
    r.State = state;
    u->SetAnimation(r);
    // A failure here leaves only Play; the calling test goes on.
    ASSERT_EQ(u->GetAnimation(), state);
}

Order ActorUnitFixture::Make(int32_t kind, int32_t priority)
{
    Order o;
    o.m_Kind = kind;
    o.m_Priority = priority;
    return o;
}

Building* ActorUnitFixture::Place(int32_t kind, float x, float y)
{
    Building* b = BuildingManager::CreateBuilding(kind, 0);
    EXPECT_NE(b, nullptr);
    BuildingManager::PlaceBuilding(b, Z_Vector(x, y, 0), 0.0f);
    b->CompleteConstruction();
    return b;
}

void ActorUnitFixture::Step(Unit* u, uint32_t now)
{
    // The clock is set first, so that models and the order step work with the same time. The step
    // is looked up afresh on each call, so a changed current order takes effect at the next Step.
    UnitModel::SetClock(now);
    GetUnitOrderStep(u->GetCurrentOrderKind())(u, now);
}
