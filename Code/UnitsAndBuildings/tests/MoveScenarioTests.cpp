// Armies on the move, turn by turn: the pathing groups' and the units' steps
// of the game turn on small levels. Walkers sent through the one gap of a
// wall, four groups crossing at right angles, and the move step's arrival
// rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "UnitsAndBuildings/Building.h"
#include "UnitsAndBuildings/BuildingManager.h"
#include "MotionTestSupport.h"
#include "UnitsAndBuildings/Path.h"
#include "UnitsAndBuildings/PathGenerator.h"
#include "UnitsAndBuildings/PathingGroupManager.h"
#include "UnitsAndBuildings/UnitManager.h"
#include "UnitsAndBuildings/UnitOrderSteps.h"
#include "SelectionTestSupport.h"

namespace {

// Every test here gets a live set of pathing groups on top of the motion setup, and they come down
// in the reverse order. Tests call StartLevel themselves, then either play whole turns through
// Turn() or call StepMoveOrder directly when a single step of one unit is what matters.
class MoveScenarioTest : public MotionFixture
{
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        PathingGroupManager::Init();
    }
    void TearDown() override
    {
        PathingGroupManager::Free();
        MotionFixture::TearDown();
    }

    // The units' share of a game turn: the pathing groups, then the units.
    void Turn()
    {
        // The clock goes up before the updates, so the first turn runs at 100 and the units are
        // never updated at time 0.
        m_Now += 100;
        PathingGroupManager::Update();
        UnitManager::Update(m_Now);
    }

    // A block of walkers `columns` wide, 2 apart, from (x, y).
    static std::vector<Unit*> Block(uint32_t count, uint32_t columns, float x, float y)
    {
        std::vector<Unit*> out;
        // The index runs along x first: with 10 columns, unit 13 stands 6 right of and 2 above the
        // corner. A block of 50 therefore covers 18 by 8.
        for (uint32_t i = 0; i < count; ++i)
            out.push_back(MakeWalker(x + 2.0f * static_cast<float>(i % columns),
                                     y + 2.0f * static_cast<float>(i / columns)));
        return out;
    }

    static bool Moving(const std::vector<Unit*>& units)
    {
        // The whole stack is searched, not just the current order, so a unit whose move waits
        // beneath another order still counts as moving. An empty list counts as finished.
        for (const Unit* u : units)
            for (int32_t i = 0; i < u->GetOrderCount(); ++i)
                if (u->GetOrderAt(i)->m_Kind == ORDER_MOVE)
                    return true;
        return false;
    }

    uint32_t m_Now = 0;
};

TEST_F(MoveScenarioTest, FiftyWalkersCrossTheWallThroughItsGapAndSpreadOverFreeSpots)
{
    ASSERT_TRUE(StartLevel(kWideWallLevel));
    const float goalX = 80.0f, goalY = 200.0f;  // north of the wall, its gap at x = 200
    std::vector<Unit*> units = Block(50, 10, 60.0f, 48.0f);
    ASSERT_EQ(units.size(), 50u);
    SelectForPlayer(0, units.data(), 50);
    OrderUnitsToMove(0, goalX, goalY, 0, 1, 0);
    // The offsets are copied before the first turn because the closing check measures each unit
    // against the place it was given with the command, whatever the field holds by then.
    std::vector<Z_Vector> offsets;
    for (const Unit* u : units) {
        ASSERT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
        ASSERT_NE(u->m_pPathingGroup, nullptr);
        offsets.push_back(u->m_FormationOffset);
    }
    // With OT_MOVE_CHECKSUMS naming a file, every turn's checksum of the
    // units and the groups goes there, for the comparison of two processes.
    const char* checksumPath = std::getenv("OT_MOVE_CHECKSUMS");
    FILE* checksums = checksumPath != nullptr ? std::fopen(checksumPath, "w") : nullptr;
    uint32_t turns = 0;
    // The cap keeps a stuck walker from hanging the test. The assertion after the loop wants fewer
    // than 3000 turns, so a run that uses the full cap fails even if its last move ended on that
    // turn.
    while (Moving(units) && turns < 3000) {
        Turn();
        ++turns;
        if (checksums != nullptr)
            std::fprintf(checksums, "%u %08x %08x\n", turns, UnitManager::ComputeSyncChecksum(0),
                         PathingGroupManager::ComputeSyncChecksum());
    }
    if (checksums != nullptr)
        std::fclose(checksums);
    std::printf("every move of the 50 walkers finished after %u turns\n", turns);
    ASSERT_LT(turns, 3000u) << "moves still running";
    PathGenerator* walker = gPathGenerators[PATHING_CATEGORY_WALKER];
    ASSERT_NE(walker, nullptr);
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit* u = units[i];
        EXPECT_EQ(walker->IsPassable(u->m_Position), 1) << "unit " << i << " stands on a blocked cell";
        EXPECT_GT(u->m_Position.y, 132.0f) << "unit " << i << " stayed south of the wall";
        // A unit's own place is the goal plus its offset. It may stop short of it by up to its
        // sight range plus its radius, since neighbours can already hold the spot.
        const float ox = goalX + offsets[i].x - u->m_Position.x, oy = goalY + offsets[i].y - u->m_Position.y;
        EXPECT_LE(std::sqrt(ox * ox + oy * oy), static_cast<float>(u->GetSightRange()) + u->GetFootprintRadius())
            << "unit " << i << " stopped out of reach of its place in the formation";
        // Starting at i + 1 checks each pair once, 1225 pairs for 50 units. The factor 0.9 lets
        // footprints overlap by a tenth of the summed radii.
        for (size_t j = i + 1; j < units.size(); ++j) {
            const float dx = u->m_Position.x - units[j]->m_Position.x, dy = u->m_Position.y - units[j]->m_Position.y;
            EXPECT_GT(std::sqrt(dx * dx + dy * dy), 0.9f * (u->GetFootprintRadius() + units[j]->GetFootprintRadius()))
                << "units " << i << " and " << j << " stand on each other";
        }
    }
}

TEST_F(MoveScenarioTest, FourGroupsCrossingAtRightAnglesGetStuckAtMostOnceEach)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    // The first block starts at x 4 to 22 and heads for x 116 while the second comes the other
    // way; the third and fourth do the same along y. All four routes meet near the middle of the
    // level.
    const struct {
        float x, y, goalX, goalY;
    } groups[] = {{4, 58, 116, 64}, {106, 58, 12, 64}, {55, 4, 64, 116}, {55, 114, 64, 12}};
    std::vector<Unit*> all;
    for (const auto& g : groups) {
        std::vector<Unit*> block = Block(50, 10, g.x, g.y);
        // The command acts on player 0's selection, so each block is ordered before the next one
        // is selected.
        SelectForPlayer(0, block.data(), 50);
        OrderUnitsToMove(0, g.goalX, g.goalY, 0, 1, 0);
        all.insert(all.end(), block.begin(), block.end());
    }
    ASSERT_EQ(all.size(), 200u);
    // This is an anchor, not the previous turn's position: it moves only when the unit has got
    // more than 0.1 away from it or is not on a move.
    std::vector<Z_Vector> last(all.size());
    std::vector<uint32_t> still(all.size(), 0), stuck(all.size(), 0);
    for (size_t i = 0; i < all.size(); ++i)
        last[i] = all[i]->m_Position;
    uint32_t turns = 0, stuckTotal = 0;
    while (Moving(all) && turns < 4000) {
        Turn();
        ++turns;
        for (size_t i = 0; i < all.size(); ++i) {
            const float dx = all[i]->m_Position.x - last[i].x, dy = all[i]->m_Position.y - last[i].y;
            // The limit is squared, 0.1 * 0.1. A slow unit making 0.04 a turn is 0.12 from its
            // anchor after three turns and counts as walking, while one that jitters within 0.1
            // counts as still.
            if (all[i]->GetCurrentOrderKind() != ORDER_MOVE || dx * dx + dy * dy > 0.01f) {
                last[i] = all[i]->m_Position;
                still[i] = 0;
            } else if (++still[i] == 300) {
                ++stuck[i];
                ++stuckTotal;
                // Counting starts over, so a unit that stands still for 600 turns is stuck twice
                // and breaks the limit of one.
                still[i] = 0;
            }
        }
    }
    std::printf("four crossing groups: %u units stuck for 300 turns, every move done after %u turns\n", stuckTotal,
                turns);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_LE(stuck[i], 1u) << "unit " << i;
    // This fails when the loop ended at its 4000 turn cap instead of by the last move finishing.
    EXPECT_FALSE(Moving(all));
}

TEST_F(MoveScenarioTest, AGoalUnderHalfAUnitAwayIsReachedOnTheFirstStep)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* u = MakeWalker(40.0f, 40.0f);
    // A stop distance below the 0.4 left: the path's single node decides.
    ASSERT_EQ(u->IssueMove(40.4f, 40.0f, 1, 0, 1, 0.1f, nullptr, 0), 1);
    // The step is called directly, so no group update or other unit's step takes part in the
    // result.
    StepMoveOrder(u, 100);
    EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE);
    EXPECT_EQ(u->m_pPath, nullptr);
    // At 0.6 the unit walks.
    ASSERT_EQ(u->IssueMove(40.6f, 40.0f, 1, 0, 1, 0.1f, nullptr, 0), 1);
    StepMoveOrder(u, 200);
    EXPECT_EQ(u->GetCurrentOrderKind(), ORDER_MOVE);
    ASSERT_NE(u->m_pPath, nullptr);
    EXPECT_EQ(u->m_pPath->GetNodeCount(), 1u);
}

TEST_F(MoveScenarioTest, AUnitWhoseEndIsTakenStopsOnTheNearestFreeSpot)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Unit* standing = MakeWalker(60.0f, 60.0f);
    Unit* u = MakeWalker(50.0f, 60.0f);
    // The goal is the exact centre of the standing walker, a spot this unit can't take.
    ASSERT_EQ(u->IssueMove(60.0f, 60.0f, 1, 0, 1, u->GetFootprintRadius(), nullptr, 0), 1);
    for (int turn = 0; turn < 200 && u->GetCurrentOrderKind() == ORDER_MOVE; ++turn)
        Turn();
    EXPECT_NE(u->GetCurrentOrderKind(), ORDER_MOVE);
    const float dx = u->m_Position.x - standing->m_Position.x, dy = u->m_Position.y - standing->m_Position.y;
    // The two bounds form a ring around the standing unit: clear of it, yet close by. With both
    // radii at 0.5, for example, the distance would have to lie between 0.9 and 4.
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), 0.9f * (u->GetFootprintRadius() + standing->GetFootprintRadius()));
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 4.0f * u->GetFootprintRadius() + 2.0f);
}

}  // namespace

namespace {

TEST_F(MoveScenarioTest, APeasantSentOntoItsSideBuildingSiteStartsBuildingIt)
{
    ASSERT_TRUE(StartLevel(kFlatLevel));
    Building* site = BuildingManager::CreateBuilding(2, 0);
    ASSERT_NE(site, nullptr);
    // Around (70, 40) these half extents cover 67 to 73 by 37 to 43, so the goal (70, 41) used
    // below lies inside the site.
    site->m_FootprintHalfExtents = Z_Vector(3.0f, 3.0f, 0.0f);
    BuildingManager::PlaceBuilding(site, Z_Vector(70.0f, 40.0f, 0.0f), 0.0f);
    ASSERT_EQ(site->IsComplete(), 0);
    Unit* peasant = MakeUnit(kPeasantKind, 40.0f, 40.0f);
    ASSERT_EQ(peasant->IssueMove(70.0f, 41.0f, 1, 0, 1, peasant->GetFootprintRadius(), nullptr, 0), 1);
    // The peasant is still about 30 away, so the move becomes a build order on the first step and
    // not on arrival.
    StepMoveOrder(peasant, 100);
    ASSERT_EQ(peasant->GetCurrentOrderKind(), ORDER_BUILD);
    EXPECT_EQ(peasant->GetCurrentOrder()->GetTargetHandle(), site->GetHandle());
    EXPECT_EQ(peasant->GetCurrentOrder()->m_bDirect, 1);
    // A soldier sent to the same point just walks there.
    Unit* soldier = MakeWalker(40.0f, 50.0f);
    ASSERT_EQ(soldier->IssueMove(70.0f, 41.0f, 1, 0, 1, soldier->GetFootprintRadius(), nullptr, 0), 1);
    StepMoveOrder(soldier, 100);
    EXPECT_EQ(soldier->GetCurrentOrderKind(), ORDER_MOVE);
}

}  // namespace
