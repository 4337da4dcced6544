// Pathing groups: forming groups from the units sent to one point, the
// group's speed, and the fixed pool of groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Models/ModelSystem.h"
#include "Game/GlobalObjects.h"
#include "Tools/GameDataCompiler/GameDataCompiler.h"
#include "Tools/ModelWriter/ModelText.h"
#include "UnitsAndBuildings/OrderManager.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/Unit.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "SelectionTestSupport.h"

namespace {

// A model whose state 20 (running) strides `run` and whose states 28 and 29
// (walking) stride `walk` units a second; every other state stands.
std::string PgtWalkerModel(const char* name, float walk, float run)
{
    // The text gives the model a single bone named Root, so the key positions of Root below are
    // all the motion a clip has.
    std::string s = std::string("model ") + name + " version 302 group 1\nbone Root - 0 0 0 flags 0x1\n";
    s += "clip Stand 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 0 0\n";
    // The clip lasts 1.0 second and carries Root from y 0 to y `walk`, so the distance covered
    // equals the speed: 1.5 gives 1.5 units a second. The Run clip works the same way with `run`.
    s += "clip Walk 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 " + std::to_string(walk) + " 0\n";
    s += "clip Run 1.0\nkey Root 0 pos 0 0 0\nkey Root 1 pos 0 " + std::to_string(run) + " 0\n";
    s += std::string("mesh ") + name + "\nbox -0.3 -0.3 0 0.3 0.3 1.8 bone Root\n";
    // Writes states S0 to S29, so 28 and 29, the walking states, are the last two. Each state
    // names one of the three clips above, which must keep those names.
    for (int i = 0; i < 30; ++i)
        s += "state S" + std::to_string(i) + " loop\nentry clip " +
             (i == 20 ? "Run" : (i == 28 || i == 29) ? "Walk" : "Stand") + "\n";
    return s;
}

// Kind 3 walks 2 and runs 4 units a second, kind 4 walks 1.5 and runs 5.
class PathingGroupTest : public ::testing::Test
{
protected:
    // Runs before each test: the model files must be on disk before GameModels starts on their
    // folder, and the unit data is loaded before the managers are initialised. A failed ASSERT
    // here ends SetUp, and gtest then skips the test body but still calls TearDown.
    void SetUp() override
    {
        const std::string folder = ::testing::TempDir() + "pathing_group_models";
        std::filesystem::create_directories(folder);
        std::string error;
        for (const auto& [name, walk, run] : {std::tuple{"quick", 2.0f, 4.0f}, std::tuple{"steady", 1.5f, 5.0f}}) {
            ModelProject project;
            // The && stops at the first failure, so a text that does not parse is never written
            // out, and `error` is printed with the failure.
            ASSERT_TRUE(ParseModelText(PgtWalkerModel(name, walk, run), project, error) &&
                        WriteModelFiles(project, folder, error))
                << error;
        }
        ASSERT_EQ(GameModels::Start(Z_String(folder.c_str())), 1);
        // C15 of a unit row picks the row of Data_Models: kind 3 has C15=1 and so quick.mdl, kind
        // 4 has C15=2 and so steady.mdl. Changing either table changes the speeds the tests
        // expect.
        const std::map<std::string, std::string> sources = {
            {"Data_Units", "default C21=-1 C22=-1 C2=1 C5=100 C7=50 C8=100.0 C9=50 C10=8 C13=1.0 C15=-1 C18=0.5\n"
                           "row 3 C15=1\nrow 4 C15=2\n"},
            {"Data_Models", "row 1 C1=\"quick.mdl\"\nrow 2 C1=\"steady.mdl\"\n"},
        };
        std::vector<uint8_t> image;
        ASSERT_TRUE(GdcCompile(sources, image, error)) << error;
        // The loader is a global that outlives a test, so the previous test's data is dropped
        // before this image is loaded.
        gDatLoader.Free();
        ASSERT_EQ(gDatLoader.LoadMemory(image.data(), image.size()), 1);
        ASSERT_EQ(OrderManager::Init(), 1);
        ASSERT_EQ(UnitManager::Init(), 1);
        PathingGroupManager::Init();
    }
    // Shuts down in the reverse order of SetUp, groups before the units they refer to and the
    // models last.
    void TearDown() override
    {
        PathingGroupManager::Free();
        UnitManager::Shutdown();
        OrderManager::Shutdown();
        GameModels::Shutdown();
    }

    // Creates a unit for player 0 on the ground plane. It returns a value, so it can't use ASSERT;
    // a failed creation is reported and the null pointer still reaches the caller.
    Unit* At(float x, float y, int32_t kind = 3)
    {
        Unit* u = UnitManager::CreateUnit(kind, 0, Z_Vector(x, y, 0), 0.0f);
        EXPECT_NE(u, nullptr);
        return u;
    }
    // Gives the unit a move order, with the goal's x and y stored as floats at offsets 20 and 24.
    // Modifier 0 is a walking move and 1 a running one, which decides the speed the unit
    // contributes to its group.
    static void Move(Unit* u, float x, float y, int32_t modifier = 0)
    {
        Order o;
        o.m_Kind = ORDER_MOVE;
        o.m_Priority = 1;
        o.m_Modifier = modifier;
        o.SetFloat(20, x);
        o.SetFloat(24, y);
        ASSERT_EQ(u->AddOrder(o), 1);
    }
};

// The limit of 15 is inclusive and applies between neighbours, not across the whole group: 50, 60,
// 70 is one group although its ends are 20 apart. A unit selected alone forms no group, yet two
// units 16 apart get one each.
TEST_F(PathingGroupTest, UnitsChainedByNeighboursWithin15FormOneGroup)
{
    const struct {
        const char* name;
        std::vector<float> xs;  // units on a line at y = 50
        uint32_t groups;        // groups formed
    } cases[] = {
        {"one unit", {50}, 0},
        {"15 apart", {50, 65}, 1},
        {"16 apart", {50, 66}, 2},
        {"chain 10, 10 with ends 20 apart", {50, 60, 70}, 1},
        {"two pairs", {50, 60, 100, 110}, 2},
    };
    for (const auto& c : cases) {
        // No Update runs in this loop to return groups to the pool, so each case starts from a
        // fresh pool and the used count covers that case alone.
        PathingGroupManager::Init();
        std::vector<Unit*> units;
        for (float x : c.xs)
            units.push_back(At(x, 50));
        // FormGroups takes a player and a goal but no list of units; it works on the player's
        // selection, so the selection has to be made first.
        SelectForPlayer(0, units.data(), static_cast<uint32_t>(units.size()));
        PathingGroupManager::FormGroups(0, 0, 300, 300);
        EXPECT_EQ(PathingGroupManager::GetUsedCount(), c.groups) << c.name;
        for (size_t i = 1; i + 1 < units.size() && c.groups == 1; ++i)
            EXPECT_EQ(units[i]->m_pPathingGroup, units[0]->m_pPathingGroup) << c.name;
        for (Unit* u : units)
            UnitManager::DestroyUnit(u);
    }
}

TEST_F(PathingGroupTest, FormationOffsetsAreTheMembersPlacesAroundTheCentre)
{
    Unit* units[3] = {At(40, 40), At(46, 40), At(43, 49)};
    SelectForPlayer(0, units, 3);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetMemberCount(), 3u);
    // The centre is the mean of the positions: x is (40 + 46 + 43) / 3 = 43 and y is (40 + 40 +
    // 49) / 3 = 43. The middle of the bounding box would give y 44.5, so the y check tells the two
    // apart.
    EXPECT_FLOAT_EQ(g->m_Centre.x, 43.0f);
    EXPECT_FLOAT_EQ(g->m_Centre.y, 43.0f);
    EXPECT_FLOAT_EQ(units[0]->m_FormationOffset.x, -3.0f);
    EXPECT_FLOAT_EQ(units[0]->m_FormationOffset.y, -3.0f);
    EXPECT_FLOAT_EQ(units[2]->m_FormationOffset.y, 6.0f);
    // A member's group position starts where the unit stands, which is centre plus offset: 43 + 3
    // = 46.
    EXPECT_FLOAT_EQ(units[1]->m_GroupPos.x, 46.0f);
    EXPECT_EQ(units[1]->m_GroupArrived, 0);
}

// The goal (44, 41) is about 1.4 from the units' centre (45, 40), while each unit is 5 from it, so
// keeping formation around that goal is pointless.
TEST_F(PathingGroupTest, AGoalInsideTheGroupsSpreadSendsTheUnitsAlone)
{
    Unit* units[2] = {At(40, 40), At(50, 40)};
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 0, 44, 41);  // among the units
    EXPECT_EQ(units[0]->m_pPathingGroup, nullptr);
    EXPECT_FLOAT_EQ(units[0]->m_FormationOffset.x, 0.0f);
    // The second unit, no longer grouped, forms a group of its own; the next
    // update frees it and the emptied one: both units move alone.
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), 2u);
    PathingGroupManager::Update();
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), 0u);
    EXPECT_EQ(units[1]->m_pPathingGroup, nullptr);
}

// The second argument of FormGroups marks a queued command. The arrival flags are set by hand
// below so that clearing them can be seen.
TEST_F(PathingGroupTest, AQueuedMoveKeepsTheGroupsAndOnlyClearsArrival)
{
    Unit* units[2] = {At(40, 40), At(50, 40)};
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    units[0]->m_GroupArrived = units[1]->m_GroupArrived = 1;
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 1, 100, 100);
    EXPECT_EQ(units[0]->m_pPathingGroup, g);
    EXPECT_EQ(units[0]->m_GroupArrived, 0);
    EXPECT_EQ(units[1]->m_GroupArrived, 0);
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), 1u);
    // A new command (not queued) regroups from scratch.
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    EXPECT_NE(units[0]->m_pPathingGroup, nullptr);
    // The old group has not been through an Update, so it is still out of the pool, and regrouping
    // has to yield a different object.
    EXPECT_NE(units[0]->m_pPathingGroup, g);
}

// Update recomputes the speed as the minimum over the members, each counted at the pace of its own
// current order. Walking gives min(2, 1.5) = 1.5.
TEST_F(PathingGroupTest, TheGroupWalksAtItsSlowestMemberAndRunsAtTheSlowestRun)
{
    Unit* units[2] = {At(40, 40, 3), At(48, 40, 4)};
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    ASSERT_NEAR(UnitManager::GetWalkSpeed(units[1]), 1.5f, 1e-4f);
    Move(units[0], 200, 40);
    Move(units[1], 200, 40);
    PathingGroupManager::Update();
    EXPECT_NEAR(g->m_Speed, 1.5f, 1e-4f);
    // One running move: the run speeds bound the group (4 < 5), and the
    // walking member still lowers it no further than its walk.
    Move(units[0], 200, 40, 1);
    PathingGroupManager::Update();
    EXPECT_NEAR(g->m_Speed, 1.5f, 1e-4f);
    Move(units[1], 200, 40, 1);
    PathingGroupManager::Update();
    // Both members run now, so the result is min(4, 5) = 4 and the walk speeds no longer count.
    EXPECT_NEAR(g->m_Speed, 4.0f, 1e-4f);
    EXPECT_EQ(g->GetMemberCount(), 2u);
}

// The units stand 8 apart, so the ends, 16 apart, are joined through the middle one. All three get
// move orders first, because Update drops members that are not moving.
TEST_F(PathingGroupTest, MembersLeaveWhenTheyDieOrStopMovingAndTheGroupIsFreed)
{
    Unit* units[3] = {At(40, 40), At(48, 40), At(56, 40)};
    SelectForPlayer(0, units, 3);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    PathingGroup* g = units[0]->m_pPathingGroup;
    ASSERT_NE(g, nullptr);
    for (Unit* u : units)
        Move(u, 200, 40);
    UnitManager::DestroyUnit(units[2]);
    // Membership is checked after Update, the step that settles the group once a member has been
    // destroyed. units[2] must not be used from here on.
    PathingGroupManager::Update();
    EXPECT_EQ(g->GetMemberCount(), 2u);
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), 1u);
    // No member moving: the group dissolves and returns to the pool.
    units[0]->FinishOrder();
    units[1]->FinishOrder();
    PathingGroupManager::Update();
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), 0u);
    EXPECT_EQ(units[0]->m_pPathingGroup, nullptr);
    EXPECT_EQ(units[1]->m_pPathingGroup, nullptr);
}

TEST_F(PathingGroupTest, TheFirstGroupHasId499AndFreedGroupsAreReusedMostRecentFirst)
{
    PathingGroup* a = PathingGroupManager::Allocate();
    PathingGroup* b = PathingGroupManager::Allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->m_Id, 499u);
    EXPECT_EQ(b->m_Id, 498u);
    // Both empty: the update frees them in used-list order (b first, then a),
    // so a, freed last, is taken first.
    PathingGroupManager::Update();
    // Both groups are back in the pool. Allocate takes the one freed last, so 499 comes out before
    // 498, as on the first round.
    EXPECT_EQ(PathingGroupManager::GetFreeCount(), PATHING_GROUP_COUNT);
    EXPECT_EQ(PathingGroupManager::Allocate()->m_Id, 499u);
    EXPECT_EQ(PathingGroupManager::Allocate()->m_Id, 498u);
    // An id stays with its pool entry across freeing and reuse, so 498 is again the object `b`
    // pointed to.
    EXPECT_EQ(PathingGroupManager::FindById(498), b);
    EXPECT_EQ(PathingGroupManager::TakeById(498), nullptr);  // in use
    // TakeById claims a particular free group out of turn, here 7, without taking the ones ahead
    // of it.
    EXPECT_EQ(PathingGroupManager::TakeById(7)->m_Id, 7u);
    // Drains the pool; the loop ends because Allocate returns null when no group is free. No
    // Update may run in between, since it would return these empty groups.
    while (PathingGroupManager::Allocate() != nullptr) {
    }
    EXPECT_EQ(PathingGroupManager::GetUsedCount(), PATHING_GROUP_COUNT);
    // With the pool exhausted units move alone.
    Unit* units[2] = {At(40, 40), At(48, 40)};
    SelectForPlayer(0, units, 2);
    PathingGroupManager::FormGroups(0, 0, 200, 40);
    EXPECT_EQ(units[0]->m_pPathingGroup, nullptr);
}

}  // namespace
